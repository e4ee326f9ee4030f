#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

class QSocketNotifier;

// Watches csv/, images/ and propaganda/ of a data folder (one inotify watch per folder, never
// per file; inotify directly, asking for writes inside files too: a file rewritten in place
// creates, removes and renames nothing) and tells when a change has settled: nothing new for the settle time
// and no changed file written to within it (a file still being copied is not finished). A folder replaced by
// an import is watched again at its new place. On a network share, where inotify does not see other machines'
// writes, the folders are compared every few minutes instead.
class VigiaPastaDados : public QObject
{
    Q_OBJECT
public:
    // What one entry looked like; an entry whose look changed is a changed file.
    struct Estado
    {
        qint64 tamanho = -1;
        qint64 modificacaoNs = 0;
        qint64 mudancaNs = 0;
        quint64 inode = 0;
        bool pasta = false;
        bool operator==(const Estado &) const = default;
    };
    using Amostra = QHash<QString, Estado>; // relative path ("images/a.jpg") -> state

    VigiaPastaDados(int esperaMs, int sondagemMs, QObject *pai = nullptr);
    ~VigiaPastaDados() override;

    // Starts watching (again) from the folder's present content.
    void vigiar(const QString &pastaDados);
    void parar();
    const QString &pasta() const { return m_pasta; }
    bool ativo() const { return !m_pasta.isEmpty(); }
    // True when the folder is on a network share and is polled.
    bool porSondagem() const { return m_porSondagem; }
    // A change was seen and its settle time is counting.
    bool esperando() const { return m_espera.isActive(); }
    // The name of the network file system that holds the path ("NFS", "SMB"), or empty.
    static QString sistemaDeRede(const QString &caminho);

    // Everything below the three folders (links followed for files).
    static Amostra amostrar(const QString &pastaDados);
    // "12 arquivos alterados em images/, 1 arquivo alterado em csv/"; empty when equal. Our own
    // image list (rewritten by every run) does not count.
    static QString descreverDiferencas(const Amostra &antes, const Amostra &depois, int *quantos = nullptr);

signals:
    // A change settled; the text says what changed, for the log.
    void mudancasAssentadas(const QString &descricao);

private:
    void aoEvento();
    void verificar();
    // Watches what should be watched, again where a folder was replaced; with a sample, its
    // sub-folders too.
    void conferirVigias(const Amostra *amostra);

    void lerEventos();
    bool vigiarPasta(const QString &pasta, quint64 inode);

    int m_inotify = -1;
    QSocketNotifier *m_notificador = nullptr;
    QHash<int, QString> m_porDescritor;
    QTimer m_espera;
    QTimer m_sondagem;
    QString m_pasta;
    Amostra m_base;
    // Watched folder -> its inode when the watch was added (a replaced folder has another) and
    // its watch descriptor.
    struct Vigia
    {
        quint64 inode = 0;
        int descritor = -1;
    };
    QHash<QString, Vigia> m_vigiadas;
    int m_esperaMs;
    bool m_porSondagem = false;
};
