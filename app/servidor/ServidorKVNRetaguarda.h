#pragma once

#include "servidor/http/ContextoResposta.h"
#include "servidor/http/Roteador.h"

#include <QObject>
#include <QString>

#include <optional>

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

    // The port bound by the next start: this one (tests use 0, any free port), else
    // LUMIVOX_PORTA_SERVIDOR, else 8000.
    void setPorta(quint16 porta) { m_porta = porta; }
    // LUMIVOX_PORTA_SERVIDOR when set (several processes side by side, tests; 0: any free
    // port). Throws Excecao with a message for the operator when it is not a port number: a
    // mistyped value never serves on the terminals' port.
    static std::optional<quint16> portaDoAmbiente();
    // The port actually bound while running, else 0.
    quint16 portaEmUso() const;
    // The port the terminals reach: the one bound while running, else the one the next start
    // binds (8000 when LUMIVOX_PORTA_SERVIDOR is not a port: that start is refused anyway).
    quint16 portaDosTerminais() const;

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
    std::optional<quint16> m_porta;
    Roteador m_roteador;
    QList<HandlerRota> m_handlers;
    int m_indiceNaoEncontrado = -1; // the route that answers 404 "Falha"
    ServidorHttp *m_servidorHttp = nullptr;
};
