#pragma once

#include <QObject>
#include <QString>

// The device server that the terminals poll on port 8000.
class ServidorKVNRetaguarda : public QObject
{
    Q_OBJECT
public:
    static ServidorKVNRetaguarda &getInstancia();

    // Start-up: starts the server when the parameter asks for it and the general package exists.
    void validarEInicializar();
    bool hasDadosToIniciarServidor() const;
    // Modification time of the general package as local ISO-8601 text, or "Sem Dados".
    QString getDataArquivo() const;

    // Logs "Iniciando Servidor." and binds port 8000; throws when binding fails.
    void startServer();
    void Servidor();
    void stopServer();
    bool emExecucao() const { return m_emExecucao; }

private:
    ServidorKVNRetaguarda() = default;
    bool m_emExecucao = false;
};
