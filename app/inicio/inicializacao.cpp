#include "inicio/inicializacao.h"

#include "atualizacao/ControleAtualizacaoKVN42.h"
#include "automatico/AtualizacaoAutomatica.h"
#include "base/Excecao.h"
#include "base/fioPrincipal.h"
#include "base/pastaPrograma.h"
#include "central/AlimentadorCentral.h"
#include "controller/recarregarCampanhas.h"
#include "controller/valoresTelaCampanha.h"
#include "db/DbCore.h"
#include "db/FilaEscrita.h"
#include "db/iniciarTabelas.h"
#include "logs/LogOutputs.h"
#include "logs/loggers.h"
#include "operacoes/CoordenadorOperacoes.h"
#include "pacote/pastaDados.h"
#include "satisfacao/AlertaSatisfacao.h"
#include "servidor/ServidorKVNRetaguarda.h"
#include "terminais/RegistroTerminais.h"
#include "utils/parametroCtr/ParametroControle.h"
#include "utils/progresso/PercentBarController.h"

#include <cstdio>

namespace Inicializacao {

void criarObjetosDoLaco()
{
    AFIRMAR_FIO_PRINCIPAL();
    DbCore::instance();
    FilaEscrita::instancia();
    CoordenadorOperacoes::instancia();
    progressAtualizacaoController();
    progressImportOrExportController();
    listaCampanhasController();
    listCampanhasValue();
    ControleAtualizacaoKVN42::instancia();
    RegistroTerminais::instancia(); // hands its writes to the write queue at a clean stop
    AlertaSatisfacao::instancia();
    ServidorKVNRetaguarda::getInstancia();
    AlimentadorCentral::instancia();
    AtualizacaoAutomatica::instancia(); // follows the campaign list's saved state
}

void passoLog()
{
    logger().i(QStringLiteral("Iniciando Lumivox."));
}

bool passoTabelas()
{
    try {
        iniciarTabelas();
    } catch (const std::exception &falha) {
        logger().e(QStringLiteral("Falha ao carregar Banco [iniciarTabelas Exception]."));
        logger().e(tipoDaFalha(falha));
        logger().e(textoDaFalha(falha));
        fileOutputApp().flushLog();
        return false;
    }
    logger().i(QStringLiteral("Tabelas Iniciada."));
    return true;
}

void passoCatalogoAtualizacao()
{
    // Loaded once here too, so an update selected before a restart is served without the
    // firmware screen being opened first.
    try {
        ControleAtualizacaoKVN42::instancia().atualizar();
    } catch (const std::exception &falha) {
        logger().e(QStringLiteral("Falha ao carregar o catálogo de atualizações."), textoDaFalha(falha));
    }
}

void passoServidor()
{
    try {
        ServidorKVNRetaguarda::getInstancia().validarEInicializar();
    } catch (const std::exception &) {
        logger().e(QStringLiteral("Falha ao carregar Servidor na inicialização."));
    }
    logger().i(QStringLiteral("Servidor avaliado."));
}

namespace {

// Runs while this process's server does: started and stopped with it.
template <typename Servico> void acompanharServidor(Servico &servico)
{
    ServidorKVNRetaguarda &servidor = ServidorKVNRetaguarda::getInstancia();
    QObject::connect(&servidor, &ServidorKVNRetaguarda::emExecucaoAlterado, &servico,
                     [&servico](bool emExecucao) {
                         if (emExecucao)
                             servico.iniciar();
                         else
                             servico.parar();
                     });
    if (servidor.emExecucao())
        servico.iniciar();
}

} // namespace

void passoCentral()
{
    // Once per process, whichever path starts it.
    static const bool ligado = (acompanharServidor(AlimentadorCentral::instancia()), true);
    Q_UNUSED(ligado);
}

void passoAtualizacaoAutomatica()
{
    static const bool ligado = (acompanharServidor(AtualizacaoAutomatica::instancia()), true);
    Q_UNUSED(ligado);
}

void passoPastaDefault()
{
    // Before anything reads or creates the data folder: an import killed in its swap is
    // finished or rolled back first.
    CoordenadorOperacoes::instancia().limparRestosSeLivre();
    try {
        if (getParametroPastaUnificada().getParametro())
            return;
        if (!pastaDefaultExists())
            return;
        logger().i(QStringLiteral("Definindo a pasta default."));
        getParametroPastaUnificada().setParametro(getPastaImportacaoDefault());
        criarSubPastas();
    } catch (const std::exception &) {
        logger().e(QStringLiteral("Falha no processo de definição da pasta default."));
    }
}

void passoRecarregarCampanhas()
{
    try {
        recarregarListaCampanhas();
    } catch (const std::exception &) {
        logger().e(QStringLiteral("Falha ao recarregar campanhas"));
    }
}

} // namespace Inicializacao

int lumivoxMain()
{
    using namespace Inicializacao;
    // A mistyped port for the server is refused before anything starts, never replaced by the
    // terminals' port.
    try {
        ServidorKVNRetaguarda::portaDoAmbiente();
    } catch (const std::exception &falha) {
        std::fprintf(stderr, "Lumivox: %s\n", qPrintable(textoDaFalha(falha)));
        return 1;
    }
    // Before the first log line: the log and the database open in the program folder.
    if (!PastaPrograma::entrar())
        return 1;
    passoLog();
    // A start that cannot reach its database is a failure, not a success.
    if (!passoTabelas())
        return 1;
    passoCatalogoAtualizacao();
    passoCentral();
    passoAtualizacaoAutomatica();
    passoServidor();
    passoPastaDefault();
    passoRecarregarCampanhas();
    return 0;
}
