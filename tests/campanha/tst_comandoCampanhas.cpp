// The "campanhas" command of the executable: listing, media states and exit codes.
#include "AmbienteTeste.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

class TstComandoCampanhas : public QObject
{
    Q_OBJECT

    std::unique_ptr<AmbienteTeste> m_amb;
    QString m_execucao; // the command's own current directory (database, app.log)
    QString m_dados;

    struct Resultado
    {
        int codigo;
        QString saida;
        QString erro;
    };

    Resultado rodar(const QStringList &argumentos)
    {
        QProcess p;
        p.setWorkingDirectory(m_execucao);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"LOCALAPPDATA"_s, m_amb->localAppData());
        p.setProcessEnvironment(env);
        p.start(AmbienteTeste::executavel(), argumentos);
        if (!p.waitForFinished(60000))
            p.kill();
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

private slots:
    void initTestCase()
    {
        m_amb = std::make_unique<AmbienteTeste>();
        m_execucao = m_amb->caminho(u"execucao"_s);
        m_dados = m_amb->caminho(u"dados"_s);
        QDir().mkpath(m_execucao);
        QDir().mkpath(m_dados);
    }

    void semPastaDeDadosFalha()
    {
        const Resultado r = rodar({u"campanhas"_s});
        QCOMPARE(r.codigo, 1);
        QVERIFY2(r.erro.contains(u"Pasta de dados não definida. Selecione uma em Configurações."_s),
                 qPrintable(r.erro));
    }

    void arquivosAusentesDaoCodigo2()
    {
        QCOMPARE(rodar({u"pasta-dados"_s, m_dados}).codigo, 0);
        escreverArquivo(m_dados + u"/csv/CampanhaArquivos.csv"_s,
                        "Natal;largo.png;quadrado.png;falta.jpg\nOfertas\n");
        escreverArquivo(m_dados + u"/csv/CampanhaAgendamento.csv"_s,
                        "Natal;01/12/2024-25/12/2024,26/12/2024-;08:00-12:00,-18:00;seg,ter,sab;loja1,loja2\n"
                        "Ofertas;;;;\n");
        QImage largo(200, 100, QImage::Format_RGB32);
        largo.fill(Qt::red);
        QVERIFY(largo.save(m_dados + u"/propaganda/largo.png"_s));
        QVERIFY(largo.scaled(100, 100).save(m_dados + u"/propaganda/quadrado.png"_s));

        const Resultado r = rodar({u"campanhas"_s});
        QCOMPARE(r.codigo, 2);
        const QStringList linhas = r.saida.split(u'\n');
        for (const QString &esperada :
             {u"Campanha: Natal"_s, u"  Por Vigência Data: 01/12/2024 - 25/12/2024, 26/12/2024 - "_s,
              u"  Por Faixa Horária: 08:00 - 12:00,  - 18:00"_s, u"  Por Dia: seg, ter, sab"_s,
              u"  Por Grupos: loja1, loja2"_s, u"    largo.png: Tudo em ordem!"_s,
              u"    quadrado.png: fora da proporção recomendada (2:1), proporção 1.00"_s,
              u"    falta.jpg: não está na pasta de propagandas"_s, u"Campanha: Ofertas"_s,
              u"  Sem arquivo carregado"_s}) {
            QVERIFY2(linhas.contains(esperada), qPrintable(esperada + u"\n---\n"_s + r.saida));
        }
    }

    void todosPresentesDaoCodigo0()
    {
        escreverArquivo(m_dados + u"/propaganda/falta.jpg"_s, "não é imagem");
        const Resultado r = rodar({u"campanhas"_s});
        QCOMPARE(r.codigo, 0);
        QVERIFY2(r.saida.contains(u"    falta.jpg: Tudo em ordem!"_s), qPrintable(r.saida));
    }
};

QTEST_GUILESS_MAIN(TstComandoCampanhas)
#include "tst_comandoCampanhas.moc"
