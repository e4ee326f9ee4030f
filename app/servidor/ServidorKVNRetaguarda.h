#pragma once

#include "servidor/http/ContextoResposta.h"
#include "servidor/http/Roteador.h"

#include <QObject>
#include <QString>

class ServidorHttp;

// The device server that the terminals poll on port 8000.
class ServidorKVNRetaguarda : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kPortaPadrao = 8000;

    static ServidorKVNRetaguarda &getInstancia();

    // Start-up: starts the server when the parameter asks for it and the general package exists.
    void validarEInicializar();
    bool hasDadosToIniciarServidor() const;
    // Modification time of the general package as local ISO-8601 text, or "Sem Dados".
    QString getDataArquivo() const;

    // Logs "Iniciando Servidor." and binds the port; throws Excecao when binding fails.
    void startServer();
    void Servidor();
    // Closes the listening socket and drops every open connection.
    void stopServer();
    bool emExecucao() const { return m_emExecucao; }

    // The port bound by the next start (8000). Tests use 0: any free port.
    void setPorta(quint16 porta) { m_porta = porta; }
    // The port actually bound while running, else 0.
    quint16 portaEmUso() const;
    // The port the terminals reach: the one bound while running, else the one the next start binds.
    quint16 portaDosTerminais() const { return m_emExecucao ? portaEmUso() : m_porta; }

    RespostaHttp getStatusServidor(const RequisicaoHttp &requisicao);

    static void loggerMidWare(const QString &mensagem, bool isError);
    // Elapsed time as H:MM:SS.ffffff.
    static QString formatarDuracao(qint64 micros);

signals:
    void emExecucaoAlterado(bool emExecucao);

private:
    using HandlerRota =
        std::function<void(const RequisicaoHttp &, const QStringList &, const ContextoRespostaPtr &)>;

    ServidorKVNRetaguarda();
    void montarRotas();
    void adicionarRota(const QByteArray &metodo, const QString &padrao, HandlerRota handler);
    void despachar(const RequisicaoHttp &requisicao, std::function<void(RespostaHttp)> responder);
    void setEmExecucao(bool valor);

    bool m_emExecucao = false;
    quint16 m_porta = kPortaPadrao;
    Roteador m_roteador;
    QList<HandlerRota> m_handlers;
    int m_indiceNaoEncontrado = -1; // the route that answers 404 "Falha"
    ServidorHttp *m_servidorHttp = nullptr;
};
