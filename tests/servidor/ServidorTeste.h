#pragma once

// The set-up the server tests share: a folder of their own with the tables, the program's
// server listening on a free port of 127.0.0.1 (pedir and ClienteTeste talk to it), and its
// logs. A test class derives from it and calls iniciarServidor first in initTestCase.

#include "AmbienteTeste.h"
#include "ClienteTeste.h"

#include "db/iniciarTabelas.h"
#include "servidor/ServidorKVNRetaguarda.h"

#include <QObject>
#include <QString>

#include <memory>

class ServidorTeste : public QObject
{
protected:
    ~ServidorTeste() override
    {
        if (m_amb)
            ServidorKVNRetaguarda::getInstancia().stopServer();
    }

    void iniciarServidor()
    {
        m_amb = std::make_unique<AmbienteTeste>();
        iniciarTabelas();
        ServidorKVNRetaguarda &servidor = ServidorKVNRetaguarda::getInstancia();
        servidor.setPorta(0);
        servidor.startServer();
        m_porta = servidor.portaEmUso();
    }

    // A log of the test's folder as written so far (app.log, servidorAcesso.log).
    QString lerLog(const char *nome) const
    {
        return QString::fromUtf8(lerArquivo(m_amb->caminho(QLatin1String(nome))));
    }

    std::unique_ptr<AmbienteTeste> m_amb;
    quint16 m_porta = 0;
};
