#pragma once

#include "db/TerminalRegistrado.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The one rule for a terminal's state, used by the command line and the window alike.

enum class EstadoConexao { Online, SemContato, Offline };
// "online" up to 2 minutes since it was last seen, "sem contato" up to an hour, then "offline".
EstadoConexao estadoConexao(qint64 ultimoContatoMs, qint64 agoraMs);
QString textoEstadoConexao(EstadoConexao estado);

// Names of the packages as the operator reads them ("multimídia", "propaganda", ...).
QString nomePacoteTerminal(PacoteTerminal pacote);

// Current version stamps of the four packages (empty for a missing one), in PacoteTerminal order.
using VersoesPacotes = std::array<QString, kQuantidadePacotes>;
VersoesPacotes versoesPacotesAtuais();

struct EstadoDados
{
    enum class Tipo { Atualizados, Desatualizados, SemRegistro };
    Tipo tipo = Tipo::SemRegistro;
    QList<PacoteTerminal> desatualizados; // taken, but not the file served now
    QList<PacoteTerminal> semRegistro;    // not taken since the register began
    // "dados atualizados", "dados desatualizados: propaganda, produtos", "sem registro de download".
    QString texto() const;
};
// A package counts when the terminal took it; a package not served now is not judged.
EstadoDados estadoDados(const TerminalRegistrado &terminal, const VersoesPacotes &atuais);

// The summary line of the command and the screen, counted terminal by terminal.
struct ResumoTerminais
{
    int online = 0;
    int semContato = 0;
    int offline = 0;
    int atualizados = 0;
    int total = 0;
    void contar(EstadoConexao conexao, const EstadoDados &dados);
    // "5 terminais: 4 online, 1 offline; 3 com dados atualizados".
    QString texto() const;
};

enum class EstadoFirmware { SemJulgamento, Atualizado, Desatualizado };
// Against the active firmware update; none active, or a version the terminal never told: no
// judgement.
EstadoFirmware estadoFirmware(const QString &versaoTerminal, const std::optional<QString> &versaoAtiva);
QString textoEstadoFirmware(EstadoFirmware estado);

// "há 40 s", "há 3 min", "há 2 h", "há 5 dias"; "nunca" for 0.
QString textoVistoHa(qint64 ultimoMs, qint64 agoraMs);

// Header values are untrusted: control characters and the bidirectional format characters
// (U+200E/F, U+202A–E, U+2066–9, U+061C) go, blanks around are trimmed and the text is cut to
// kTamanhoMaximoValor characters (never inside a surrogate pair).
inline constexpr int kTamanhoMaximoValor = 128;
QString limparValorCabecalho(const QString &valor);
// 12 hex digits, with or without separators, come back as "AA:BB:CC:DD:EE:FF"; anything else is
// not a MAC and comes back empty.
QString normalizarMac(const QString &mac);

// Known terminals on a firmware version, and those still on an older one.
struct ContagemFirmware
{
    int nestaVersao = 0;
    int anteriores = 0;
};
ContagemFirmware contarFirmware(const QList<TerminalRegistrado> &terminais, const QString &versao);
// "3 terminais nesta versão"; for the active update also "; 2 ainda em versão anterior".
QString textoContagemFirmware(const ContagemFirmware &contagem, bool ativa);
