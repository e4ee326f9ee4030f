/*
 * Reads, checks and stores the shop's settings for the central database as named parameters. ler
 * builds a ConfiguracaoCentral from the stored values with defaults and limits applied, and gravar
 * passes the fields through problemaConexao and problemaCodigoLoja before storing them, so a
 * refused field leaves the stored settings as they were. The installation's identity is made by
 * ler, not by gravar, once a connection string and a shop code exist.
 */
#include "central/ConfiguracaoCentral.h"

#include "central/FalhaCentral.h"
#include "db/FilaEscrita.h"
#include "utils/parametroCtr/ParametroControle.h"

#include <QRegularExpression>
#include <QSysInfo>
#include <QUuid>

#include <libpq-fe.h>

using namespace Qt::StringLiterals;

namespace {

ParametroControle<QString> &parametroConexao()
{
    return ParametroControle<QString>::obter(u"CentralConexao"_s);
}
ParametroControle<QString> &parametroLoja()
{
    return ParametroControle<QString>::obter(u"CentralLoja"_s);
}
ParametroControle<QString> &parametroNome()
{
    return ParametroControle<QString>::obter(u"CentralNomeLoja"_s);
}
ParametroControle<qint64> &parametroIntervalo()
{
    return ParametroControle<qint64>::obter(u"CentralIntervaloMinutos"_s);
}
ParametroControle<QString> &parametroInstalacao()
{
    return ParametroControle<QString>::obter(u"CentralInstalacao"_s);
}

constexpr int kTamanhoMaximoNome = 128;

// Control characters go before the trim, so a tab in front of "Loja 1" leaves no trace; the cut to
// the maximum comes last.
QString limparNome(const QString &nome)
{
    QString limpo;
    for (const QChar c : nome)
        if (!c.isNonCharacter() && c.category() != QChar::Other_Control)
            limpo += c;
    return limpo.trimmed().left(kTamanhoMaximoNome);
}

} // namespace

QString ConfiguracaoCentral::nomeEfetivo() const
{
    return nome.isEmpty() ? nomeLojaPadrao() : nome;
}

ConfiguracaoCentral ConfiguracaoCentral::ler(bool releitura)
{
    // A write of this process still waiting for the database must not be replaced by the older
    // stored value.
    if (releitura && FilaEscrita::instancia().pendentes() == 0) {
        parametroConexao().esquecerValor();
        parametroLoja().esquecerValor();
        parametroNome().esquecerValor();
        parametroIntervalo().esquecerValor();
    }
    ConfiguracaoCentral c;
    c.conexao = parametroConexao().getParametro().value_or(QString());
    c.loja = parametroLoja().getParametro().value_or(QString());
    c.nome = parametroNome().getParametro().value_or(QString());
    const qint64 intervalo = parametroIntervalo().getParametro().value_or(kIntervaloPadraoMinutos);
    // Clamped as qint64 before the cast, so a huge stored number cannot wrap: 0 gives 1 and 5000
    // gives 1440.
    c.intervaloMinutos = int(qBound(qint64(1), intervalo, qint64(kIntervaloMaximoMinutos)));
    // Made once per database: two installations that claim one shop code are told apart.
    c.instalacao = parametroInstalacao().getParametro().value_or(QString());
    // Waits for a connection string and a shop code, so reading an unconfigured shop writes
    // nothing.
    if (c.instalacao.isEmpty() && c.configurada()) {
        c.instalacao = QUuid::createUuid().toString(QUuid::WithoutBraces);
        parametroInstalacao().setParametro(c.instalacao);
    }
    return c;
}

void ConfiguracaoCentral::gravar() const
{
    // The first problem found is the one reported, and nothing is stored until the checks have
    // passed.
    QString problema = problemaConexao(conexao);
    if (problema.isEmpty())
        problema = problemaCodigoLoja(loja);
    if (problema.isEmpty() && (intervaloMinutos < 1 || intervaloMinutos > kIntervaloMaximoMinutos))
        problema = u"O intervalo de envio deve ficar entre 1 e %1 minutos."_s.arg(kIntervaloMaximoMinutos);
    if (!problema.isEmpty())
        throw FalhaCentral(FalhaCentral::Tipo::Configuracao, problema);
    const QString nomeLimpo = limparNome(nome);
    parametroConexao().setParametro(conexao.trimmed());
    parametroLoja().setParametro(loja.trimmed());
    // A name that is empty after cleaning is stored as no value, which nomeEfetivo turns into the
    // host name.
    parametroNome().setParametro(nomeLimpo.isEmpty() ? std::nullopt : std::optional<QString>(nomeLimpo));
    parametroIntervalo().setParametro(intervaloMinutos);
}

// The name, interval and installation identity stay. With the same identity, the shop's row at the
// central still accepts this installation when it is configured again.
void ConfiguracaoCentral::remover()
{
    parametroConexao().setParametro(std::nullopt);
    parametroLoja().setParametro(std::nullopt);
}

QString problemaConexao(const QString &conexao)
{
    if (conexao.trimmed().isEmpty())
        return u"Informe a string de conexão da central (por exemplo \"host=central.rede dbname=lumivox "
               u"user=loja\")."_s;
    char *erroLibpq = nullptr;
    // The result lists the options libpq knows, with values just for those the string gives;
    // defaults are not filled in, so PGPASSWORD in the environment does not count as a password
    // here.
    PQconninfoOption *opcoes = PQconninfoParse(conexao.trimmed().toUtf8().constData(), &erroLibpq);
    if (!opcoes) {
        // libpq leaves the error text null when it ran out of memory.
        const QString motivo = erroLibpq ? QString::fromUtf8(erroLibpq).trimmed() : u"memória insuficiente"_s;
        PQfreemem(erroLibpq);
        return u"A string de conexão não pôde ser lida: "_s + motivo;
    }
    QString segredo;
    // libpq marks its secret settings (password, sslpassword) for hiding; none may be stored.
    for (PQconninfoOption *o = opcoes; o->keyword; ++o) {
        if (o->val && *o->val && o->dispchar && qstrcmp(o->dispchar, "*") == 0) {
            // Copied before PQconninfoFree releases the options; the message names the setting,
            // not its value.
            segredo = QString::fromLatin1(o->keyword);
            break;
        }
    }
    PQconninfoFree(opcoes);
    if (segredo.isEmpty())
        return {};
    return u"A string de conexão traz uma senha (%1), e o Lumivox não guarda senhas. Tire-a da string: "
           u"o PostgreSQL a lê do arquivo de senhas (~/.pgpass, ou o indicado em PGPASSFILE) ou de um "
           u"arquivo de serviço (PGSERVICEFILE, com service=NOME na string)."_s.arg(segredo);
}

QString problemaCodigoLoja(const QString &codigo)
{
    // "loja-01" passes and "loja 01" does not, because of the inner space; outer spaces are
    // trimmed here and again by gravar.
    static const QRegularExpression valido(u"^[\\p{L}\\p{N}._-]{1,64}$"_s);
    if (valido.match(codigo.trimmed()).hasMatch())
        return {};
    return u"O código da loja deve ter de 1 a 64 caracteres: letras, números, '.', '-' ou '_'."_s;
}

QString nomeLojaPadrao()
{
    const QString host = QSysInfo::machineHostName();
    return host.isEmpty() ? u"loja"_s : host;
}
