#include "servidor/ServidorKVNRetaguarda.h"

#include "logs/loggers.h"
#include "pacote/ConfiguracaoRetaguarda.h"
#include "utils/Excecao.h"
#include "utils/dataHora.h"
#include "utils/parametroCtr/ParametroControle.h"

#include <QFileInfo>

ServidorKVNRetaguarda &ServidorKVNRetaguarda::getInstancia()
{
    static ServidorKVNRetaguarda *instancia = new ServidorKVNRetaguarda;
    return *instancia;
}

void ServidorKVNRetaguarda::validarEInicializar()
{
    const bool ligar = getServidorLigarInicializacao().getParametro().value_or(false);
    if (ligar && hasDadosToIniciarServidor()) {
        try {
            startServer();
        } catch (const std::exception &) {
            // The start is not awaited at launch: a bind failure leaves the server stopped.
        }
    }
}

bool ServidorKVNRetaguarda::hasDadosToIniciarServidor() const
{
    return getDataArquivo() != QLatin1String("Sem Dados");
}

QString ServidorKVNRetaguarda::getDataArquivo() const
{
    const qint64 micros = modificacaoMicros(ConfiguracaoRetaguarda::getZipEnvioName());
    if (!QFileInfo(ConfiguracaoRetaguarda::getZipEnvioName()).isFile() || micros < 0)
        return QStringLiteral("Sem Dados");
    return isoLocal(micros);
}

void ServidorKVNRetaguarda::startServer()
{
    logger().i(QStringLiteral("Iniciando Servidor."));
    Servidor();
}

void ServidorKVNRetaguarda::Servidor()
{
    if (m_emExecucao)
        return;
    // The HTTP layer is not built yet.
    throw Excecao(QStringLiteral("Servidor HTTP ainda não disponível."));
}

void ServidorKVNRetaguarda::stopServer()
{
    m_emExecucao = false;
}
