#pragma once

// Raw HTTP/1.1 client for the server tests: sends exact bytes and parses the answers, so
// HEAD, pipelining and malformed requests can be checked byte for byte.

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QTcpSocket>
#include <QTest>

struct RespostaTeste
{
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> cabecalhos;
    QByteArray corpo;
    QByteArray bruto; // status line and header block as received, up to the blank line

    QByteArray cabecalho(const QByteArray &nome) const
    {
        for (const auto &p : cabecalhos) {
            if (p.first.compare(nome, Qt::CaseInsensitive) == 0)
                return p.second;
        }
        return {};
    }
    bool tem(const QByteArray &nome) const
    {
        for (const auto &p : cabecalhos) {
            if (p.first.compare(nome, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }
};

class ClienteTeste
{
public:
    // `origem`: another loopback address (127.0.0.2, ...) to stand for another client host.
    explicit ClienteTeste(quint16 porta, const QString &origem = QString())
    {
        if (!origem.isEmpty())
            m_socket.bind(QHostAddress(origem));
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), porta);
        m_socket.waitForConnected(5000);
    }

    bool conectado() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    void enviar(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }

    // Reads one answer; `head` tells that it has no body. Status 0 when none arrived in time.
    RespostaTeste ler(bool head = false, int msLimite = 10000)
    {
        RespostaTeste r;
        QElapsedTimer t;
        t.start();
        qsizetype fim = -1;
        while ((fim = m_buffer.indexOf("\r\n\r\n")) < 0) {
            if (!esperar(t, msLimite))
                return r;
        }
        r.bruto = m_buffer.left(fim + 4);
        const QList<QByteArray> linhas = m_buffer.left(fim).split('\n');
        const QList<QByteArray> status = linhas.first().trimmed().split(' ');
        r.status = status.value(1).toInt();
        for (qsizetype i = 1; i < linhas.size(); ++i) {
            const QByteArray l = linhas[i].trimmed();
            const qsizetype dp = l.indexOf(':');
            r.cabecalhos.append({l.left(dp), l.mid(dp + 1).trimmed()});
        }
        m_buffer.remove(0, fim + 4);
        const qint64 tamanho = head ? 0 : r.cabecalho("Content-Length").toLongLong();
        while (m_buffer.size() < tamanho) {
            if (!esperar(t, msLimite)) {
                r.status = -1; // body cut
                return r;
            }
        }
        r.corpo = m_buffer.left(tamanho);
        m_buffer.remove(0, tamanho);
        return r;
    }

    // True when the server closed the connection within the time.
    bool fechadoPeloServidor(int msLimite = 5000)
    {
        QElapsedTimer t;
        t.start();
        while (m_socket.state() == QAbstractSocket::ConnectedState && t.elapsed() < msLimite)
            QTest::qWait(10);
        return m_socket.state() != QAbstractSocket::ConnectedState;
    }

    QByteArray restante() const { return m_buffer; }
    QTcpSocket &socket() { return m_socket; }

private:
    bool esperar(const QElapsedTimer &t, int msLimite)
    {
        if (t.elapsed() > msLimite)
            return false;
        if (m_socket.bytesAvailable() == 0) {
            if (m_socket.state() != QAbstractSocket::ConnectedState)
                return false;
            QTest::qWait(5);
        }
        m_buffer += m_socket.readAll();
        return true;
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
};

// One request, one answer, on a new connection.
inline RespostaTeste pedir(quint16 porta, const QByteArray &metodo, const QByteArray &alvo,
                           const QList<QPair<QByteArray, QByteArray>> &cabecalhos = {},
                           const QByteArray &corpo = {})
{
    ClienteTeste c(porta);
    QByteArray req = metodo + ' ' + alvo + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    for (const auto &p : cabecalhos)
        req += p.first + ": " + p.second + "\r\n";
    if (!corpo.isEmpty() || metodo == "POST")
        req += "Content-Length: " + QByteArray::number(corpo.size()) + "\r\n";
    req += "\r\n" + corpo;
    c.enviar(req);
    return c.ler(metodo == "HEAD");
}
