#pragma once

#include "db/AtualizacaoDisponivel.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

#include <optional>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;
template <typename T> class ParametroControle;

struct StatusDownload
{
    QString mensagem;
    // Why a download failed, in words for the operator; none after a success.
    std::optional<QString> motivo;
};

// The catalogue of firmware update files of the KVN42 terminals and the active one.
// Observable: `alterado` is emitted after every change.
class ControleAtualizacaoKVN42 : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kPortaServidorAtualizacao = 9195;

    // The process-wide catalogue.
    static ControleAtualizacaoKVN42 &instancia();

    bool baixando() const { return m_baixando; }
    const QList<AtualizacaoDisponivel> &listaAtualizacoes() const { return m_lista; }
    const std::optional<AtualizacaoDisponivel> &atualizacaoSelecionada() const { return m_selecionada; }
    // The pending download result, cleared by this call.
    std::optional<StatusDownload> getUltimoStatusDownload();

    void atualizar();

    static const QRegularExpression &exp();
    static const QRegularExpression &expVersao();
    static bool validarNomeVersao(const QString &nomeArquivo);
    static QString getVersaoViaNomeArquivo(const QString &nomeArquivo);
    static int compararVersao(const std::optional<QString> &a, const std::optional<QString> &b);
    static QString _getHashArquivoAtualizacao(const QString &arquivo);

    // Copies the file into the update folder and records it (one row per version).
    void _adicionarAtualizacao(const QString &nomeArquivo, const QString &arquivoOrigem);
    void recarregarQuandoGravado(QFuture<void> gravacao);
    void AtualizarArquivoUpdate(const QString &arquivo);
    // Starts the download from the vendor's server; `downloadTerminado` follows, success or not.
    void BaixarAtualizacaoServidor();
    void SelecionarAtualizacaoAtiva(const std::optional<AtualizacaoDisponivel> &entrada);
    void DeletarAtualizacaoDisponivel(const AtualizacaoDisponivel &entrada);
    std::optional<QString> getUpdateKVNFileSelecionado() const;
    bool podeAtualizarKVNSelecionado(const std::optional<QString> &versaoEquipamento,
                                     const std::optional<QString> &forcar) const;

    // Host of the vendor's update server (parameter "ServidorAtualizacaoHost", empty by default).
    static ParametroControle<QString> &parametroHost();
    // Why the text is not a host name or IPv4 address (none when it is one); an empty text is
    // "not configured".
    static std::optional<QString> validarHost(const QString &host);
    // Validates and stores the host (an empty text clears it); throws ControleAtualizacaoException
    // with validarHost's text when it is not a host name.
    static void definirHost(const QString &host);
    // http://HOST:9195/update/KVN42/update.sig; throws when the host is missing or invalid.
    QUrl urlServidorAtualizacao() const;
    // Tests run the vendor's server on a free local port.
    void setPortaServidorParaTestes(quint16 porta) { m_portaServidor = porta; }

    static QString nomeArquivoTemporario() { return QStringLiteral("downloadUpdate_temp.sig"); }

signals:
    void alterado();
    void downloadTerminado();

private:
    ControleAtualizacaoKVN42() = default;
    // The download's answer: each block into the temporary file, then the verdict on the whole.
    void receberBloco();
    void concluirDownload();
    void terminarDownload(const std::optional<QString> &motivoFalha);

    bool m_baixando = false;
    QList<AtualizacaoDisponivel> m_lista;
    std::optional<AtualizacaoDisponivel> m_selecionada;
    std::optional<StatusDownload> m_ultimoStatus;
    quint16 m_portaServidor = kPortaServidorAtualizacao;
    QNetworkAccessManager *m_rede = nullptr;
    QPointer<QNetworkReply> m_resposta;
    QFile *m_temporario = nullptr;
    qint64 m_recebidos = 0;
    bool m_falhaEscrita = false;
};
