/*
 * Keeps the terminal records in their table, writing them in batches and reading them all back.
 * The list answered by toMap drives the rest: the column names, the upsert and the SELECT are
 * built from it, and its order ties each value to its place in the statement. A new column
 * therefore goes into toMap, setCampo and the CREATE TABLE text, and the other statements follow.
 * Both gravar and lerTodos work on a connection the caller passes in.
 */
#include "db/TerminalRegistrado.h"

namespace {
// At file scope because the DAOs are made as short-lived temporaries: a flag inside the object
// would be lost with it.
bool g_init = false;

// Same order as PacoteTerminal, since the position here is also the index into pacotes: position 1
// is "pacotePropaganda", and Propaganda is 1.
const char *const kColunasPacotes[kQuantidadePacotes] = {"pacoteGeral", "pacotePropaganda", "pacoteImagem",
                                                         "pacoteProduto"};
} // namespace

ValoresColunas TerminalRegistrado::toMap() const
{
    ValoresColunas v{{QStringLiteral("chave"), chave},
                     {QStringLiteral("nome"), nome},
                     {QStringLiteral("loja"), loja},
                     {QStringLiteral("mac"), mac},
                     {QStringLiteral("versaoFirmware"), versaoFirmware},
                     {QStringLiteral("ip"), ip},
                     {QStringLiteral("primeiroContato"), primeiroContato},
                     {QStringLiteral("ultimoContato"), ultimoContato},
                     {QStringLiteral("ultimoStatus"), ultimoStatus}};
    for (int i = 0; i < kQuantidadePacotes; ++i)
        v.append({QLatin1String(kColunasPacotes[i]), pacotes[size_t(i)]});
    v.append({QStringLiteral("firmwareServido"), firmwareServido});
    v.append({QStringLiteral("firmwareServidoEm"), firmwareServidoEm});
    v.append({QStringLiteral("ultimoVoto"), ultimoVoto});
    v.append({QStringLiteral("ultimoVotoEm"), ultimoVotoEm});
    v.append({QStringLiteral("votosHoje"), votosHoje});
    v.append({QStringLiteral("diaVotos"), diaVotos});
    return v;
}

void TerminalRegistrado::setCampo(const QString &coluna, const QVariant &valor)
{
    // The table of setters is built on the first call and only looked up afterwards, so reading
    // many rows does not rebuild it. A NULL column ends as 0 or an empty text, the values that
    // stand for "never" and "unknown" in the record.
    static const QHash<QString, std::function<void(TerminalRegistrado &, const QVariant &)>> campos = [] {
        QHash<QString, std::function<void(TerminalRegistrado &, const QVariant &)>> c;
        c.insert(QStringLiteral("chave"), [](auto &t, const QVariant &v) { t.chave = v.toString(); });
        c.insert(QStringLiteral("nome"), [](auto &t, const QVariant &v) { t.nome = v.toString(); });
        c.insert(QStringLiteral("loja"), [](auto &t, const QVariant &v) { t.loja = v.toString(); });
        c.insert(QStringLiteral("mac"), [](auto &t, const QVariant &v) { t.mac = v.toString(); });
        c.insert(QStringLiteral("versaoFirmware"),
                 [](auto &t, const QVariant &v) { t.versaoFirmware = v.toString(); });
        c.insert(QStringLiteral("ip"), [](auto &t, const QVariant &v) { t.ip = v.toString(); });
        c.insert(QStringLiteral("primeiroContato"),
                 [](auto &t, const QVariant &v) { t.primeiroContato = v.toLongLong(); });
        c.insert(QStringLiteral("ultimoContato"),
                 [](auto &t, const QVariant &v) { t.ultimoContato = v.toLongLong(); });
        c.insert(QStringLiteral("ultimoStatus"),
                 [](auto &t, const QVariant &v) { t.ultimoStatus = v.toLongLong(); });
        // The index is captured by value because the setter runs long after this loop has ended.
        // For i = 2, "pacoteImagem" fills pacotes[2].
        for (int i = 0; i < kQuantidadePacotes; ++i)
            c.insert(QLatin1String(kColunasPacotes[i]),
                     [i](auto &t, const QVariant &v) { t.pacotes[size_t(i)] = v.toString(); });
        c.insert(QStringLiteral("firmwareServido"),
                 [](auto &t, const QVariant &v) { t.firmwareServido = v.toString(); });
        c.insert(QStringLiteral("firmwareServidoEm"),
                 [](auto &t, const QVariant &v) { t.firmwareServidoEm = v.toLongLong(); });
        c.insert(QStringLiteral("ultimoVoto"), [](auto &t, const QVariant &v) { t.ultimoVoto = v.toInt(); });
        c.insert(QStringLiteral("ultimoVotoEm"),
                 [](auto &t, const QVariant &v) { t.ultimoVotoEm = v.toLongLong(); });
        c.insert(QStringLiteral("votosHoje"), [](auto &t, const QVariant &v) { t.votosHoje = v.toInt(); });
        c.insert(QStringLiteral("diaVotos"), [](auto &t, const QVariant &v) { t.diaVotos = v.toString(); });
        return c;
    }();
    if (const auto it = campos.constFind(coluna); it != campos.cend())
        (*it)(*this, valor);
}

QStringList DaoTerminalRegistrado::getListNameOfTable() const
{
    QStringList nomes{QStringLiteral("id")};
    for (const auto &par : TerminalRegistrado().toMap())
        nomes << par.first;
    return nomes;
}

QList<CreateUpdateCommandTable> DaoTerminalRegistrado::getCreateUpdateTableList() const
{
    // The upsert in gravar names chave as its conflict target, and SQLite refuses that unless the
    // column has a unique constraint. IF NOT EXISTS leaves an existing table as it is, so a column
    // added to this text alone does not reach databases already made.
    return {{1,
             QStringLiteral(
                 "CREATE TABLE IF NOT EXISTS terminal(id INTEGER PRIMARY KEY, chave TEXT NOT NULL UNIQUE, "
                 "nome TEXT, loja TEXT, mac TEXT, versaoFirmware TEXT, ip TEXT, primeiroContato INT, "
                 "ultimoContato INT, ultimoStatus INT, pacoteGeral TEXT, pacotePropaganda TEXT, "
                 "pacoteImagem TEXT, pacoteProduto TEXT, firmwareServido TEXT, firmwareServidoEm INT, "
                 "ultimoVoto INT, ultimoVotoEm INT, votosHoje INT, diaVotos TEXT )"),
             getNameTable()}};
}

bool DaoTerminalRegistrado::isInit() const
{
    return g_init;
}
void DaoTerminalRegistrado::setInit(bool valor)
{
    g_init = valor;
}

void DaoTerminalRegistrado::gravar(ConexaoEscrita &conexao, const QList<TerminalRegistrado> &registros,
                                   const QStringList &removidos) const
{
    // Built once from the column list; every value is bound.
    static const QString upsert = [this] {
        // A default record serves just for its column names. It gives 19 names and 19 marks, but
        // 18 assignments, as the key is not assigned to itself. The id is not among them, so a row
        // that is updated keeps its id.
        const ValoresColunas colunas = TerminalRegistrado().toMap();
        QStringList nomes, marcas, atribuicoes;
        for (const auto &par : colunas) {
            nomes << par.first;
            marcas << QStringLiteral("?");
            if (par.first != QLatin1String("chave"))
                atribuicoes << par.first + QStringLiteral(" = excluded.") + par.first;
        }
        return QStringLiteral("INSERT INTO ") + getNameTable() + QStringLiteral(" (") + nomes.join(u',') +
               QStringLiteral(") VALUES (") + marcas.join(u',') +
               QStringLiteral(") ON CONFLICT(chave) DO UPDATE SET ") + atribuicoes.join(u',');
    }();
    // Takes the write lock at the start, so a busy database shows up before any row has changed.
    // It stays outside the try because, when it fails, there is no transaction to roll back.
    conexao.executar("BEGIN IMMEDIATE");
    try {
        // Deletions come first: a key given in both lists ends up stored, as a new row. In the
        // other order the record just written would be deleted.
        if (!removidos.isEmpty()) {
            ComandoEscrita apagar(conexao, QStringLiteral("DELETE FROM ") + getNameTable() +
                                               QStringLiteral(" WHERE chave = ?"));
            for (const QString &chave : removidos)
                apagar.executar({chave});
        }
        if (!registros.isEmpty()) {
            ComandoEscrita gravarUm(conexao, upsert);
            QVariantList valores;
            for (const TerminalRegistrado &r : registros) {
                valores.clear();
                // The values follow the order of toMap, the same one the marks of the upsert were
                // built in. If a key appears twice in registros, the later record overwrites the
                // earlier.
                for (const auto &par : r.toMap())
                    valores << par.second;
                gravarUm.executar(valores);
            }
        }
        // Inside the try because a COMMIT refused as busy leaves the transaction open in SQLite,
        // and the connection could not begin another.
        conexao.executar("COMMIT");
    } catch (...) {
        try {
            conexao.executar("ROLLBACK");
        } catch (...) {
            // The failed statement may have ended the transaction already.
        }
        // Passes on the failure that stopped the write, not one from the ROLLBACK, which the inner
        // catch has already absorbed.
        throw;
    }
}

// The id is not selected, so it stays unset in the records answered. Without ORDER BY, their order
// is not fixed.
QList<TerminalRegistrado> DaoTerminalRegistrado::lerTodos(ConexaoLeitura &conexao) const
{
    QStringList colunas;
    for (const auto &par : TerminalRegistrado().toMap())
        colunas << par.first;
    // Held in a variable so that the bytes behind constData outlive the query that is given the
    // pointer.
    const QByteArray sql =
        (QStringLiteral("SELECT ") + colunas.join(u',') + QStringLiteral(" FROM ") + getNameTable()).toUtf8();
    ConsultaLeitura consulta(conexao, sql.constData());
    QList<TerminalRegistrado> lista;
    while (consulta.passo()) {
        TerminalRegistrado t;
        for (int c = 0; c < colunas.size(); ++c)
            t.setCampo(colunas[c], valorColuna(consulta.stmt(), c));
        lista << std::move(t);
    }
    return lista;
}
