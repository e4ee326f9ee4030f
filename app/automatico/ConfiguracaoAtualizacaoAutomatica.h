#pragma once

#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

// The operator's choice of automatic updates, kept in the parameters so that the window, the
// service and the command line share it: off until turned on.
struct ConfiguracaoAtualizacaoAutomatica
{
    bool ligada = false;
    // Every day at this time as well, changed or not; absent for none.
    std::optional<QTime> horario;

    // releitura: read again what another process may have stored (unless a write of this
    // process still waits for the database).
    static ConfiguracaoAtualizacaoAutomatica ler(bool releitura = false);
    static void gravarLigada(bool ligada);
    static void gravarHorario(const std::optional<QTime> &horario);
    // "HH:MM" with two digits each, 00:00 to 23:59; absent for anything else.
    static std::optional<QTime> lerHorario(const QString &texto);
};

// How the last automatic run ended, for the configuration screen of any process.
struct UltimaAtualizacaoAutomatica
{
    enum class Desfecho { sucesso, avisos, falha };
    QDateTime fim;
    Desfecho desfecho = Desfecho::sucesso;
    QString motivo; // the warning or failure, one line; empty on success

    static std::optional<UltimaAtualizacaoAutomatica> ler(bool releitura = false);
    void gravar() const;
    // "Última atualização automática: hoje às 14:02 — sucesso" (or ontem, or the date; the
    // warning or failure with its reason); "...: nenhuma" without a run.
    static QString texto(const std::optional<UltimaAtualizacaoAutomatica> &ultima, const QDateTime &agora);
};
