// Writes the manual page and the bash completion from the command list and the texts of the
// help, so a command that registers itself appears in both without a second edit.
//   gerarDocumentacao PASTA VERSAO  ->  PASTA/lumivox.1, PASTA/lumivox.bash
#include "cli/Comandos.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Text safe in a roff line: backslashes, minus signs, and no request at the line start.
QString roff(QString texto)
{
    texto.replace(u'\\', "\\e"_L1);
    texto.replace(u'-', "\\-"_L1);
    if (texto.startsWith(u'.') || texto.startsWith(u'\''))
        texto.prepend("\\&"_L1);
    return texto;
}

// The call of a command: the name in bold, placeholders (upper-case words) in italics.
QString roffChamada(const Comando &c)
{
    QStringList nomes{c.nome};
    nomes << c.apelidos;
    QStringList negrito;
    for (const QString &n : nomes)
        negrito << u"\\fB"_s + roff(n) + u"\\fR"_s;
    QString uso = roff(c.uso);
    static const QRegularExpression marcador(u"(?<![\\w/])([A-Z][A-Z_]+)(?![\\w/])"_s);
    uso.replace(marcador, u"\\fI\\1\\fR"_s);
    return (negrito.join(", "_L1) + u' ' + uso).trimmed();
}

QString manual(const QString &versao)
{
    QString t;
    t += u".TH LUMIVOX 1 \"\" \"Lumivox %1\" \"Comandos do usuário\"\n"_s.arg(versao);
    // Portuguese text: no English hyphenation, ragged right.
    t += u".nh\n.ad l\n"_s;
    t += u".SH NOME\nlumivox \\- retaguarda dos terminais de mídia KVN42\n"_s;
    t += u".SH SINOPSE\n.B lumivox\n.br\n.B lumivox\n.I COMANDO\n.RI [ ARGUMENTOS ]\n.br\n"
         u".B lumivox\n.I COMANDO\n.B \\-\\-ajuda\n"_s;
    t += u".SH DESCRIÇÃO\nO Lumivox mantém as campanhas, prepara os pacotes que os terminais KVN42 "
         u"baixam, atende os terminais pela rede na porta 8000, guarda os votos de satisfação e o "
         u"catálogo de atualizações de firmware.\n.PP\n"_s;
    t += roff(textoDescricaoPrograma()) + u'\n';
    t += u".PP\nO comando \\fBlumivox\\fR executa o programa \\fBLumivox\\fR instalado; as "
         u"mensagens de uso o chamam por esse nome.\n"_s;
    t += u".SH COMANDOS\n"_s;
    for (const Comando &c : listaComandos())
        t += u".TP\n"_s + roffChamada(c) + u'\n' + roff(c.descricao) + u'\n';
    t += u".SH ARQUIVOS\n"_s + roff(textoRegraPastaPrograma()) + u'\n';
    t += u".PP\n\\fBlumivox \\-\\-ajuda\\fR mostra a pasta usada nesta execução.\n"_s;
    t += u".SH SERVIÇO\n"
         u"O pacote instala o serviço \\fBlumivox\\-servidor.service\\fR, que executa "
         u"\\fBlumivox servidor\\fR como o usuário de sistema \\fBlumivox\\fR, cuja pasta pessoal é "
         u"/var/lib/lumivox; os arquivos do programa do serviço ficam portanto em "
         u"/var/lib/lumivox/.local/share/lumivox. O serviço vem desligado. Para usá-lo, aponte a "
         u"pasta de dados da loja (fora de /home, que o serviço não enxerga), gere os pacotes e "
         u"ligue o serviço:\n"
         u".PP\n.nf\n"
         u"sudo \\-u lumivox lumivox pasta\\-dados /srv/loja\n"
         u"sudo \\-u lumivox lumivox atualizar\n"
         u"sudo systemctl enable \\-\\-now lumivox\\-servidor\n"
         u".fi\n.PP\n"
         u"Sem sudo, como root: \\fBrunuser \\-u lumivox \\-\\- lumivox\\fR seguido do comando. As mensagens "
         u"do "
         u"serviço aparecem em \\fBjournalctl \\-u lumivox\\-servidor\\fR. A janela e o serviço não "
         u"podem atender a porta 8000 ao mesmo tempo: quem chegar depois informa que a porta está "
         u"em uso (o serviço tenta de novo a cada 10 segundos).\n"_s;
    t += u".SH VEJA TAMBÉM\n.BR systemctl (1),\n.BR journalctl (1)\n"_s;
    return t;
}

// What the shell offers after a word, from the usage text of a command.
struct Gramatica
{
    QStringList primeiras;           // words that may open the arguments
    QStringList opcoes;              // --options, anywhere
    QMap<QString, QStringList> apos; // word -> what follows it ("arquivo", "pasta", "comando" or words)
    QString posicional;              // free argument: "arquivo", "pasta", "comando" or empty
};

bool ehPalavra(const QString &w)
{
    return !w.startsWith(u'-') && w == w.toLower() && !w.contains(u'/');
}

// A placeholder's kind: files for ARQUIVO, folders for PASTA, command names for COMANDO.
QString tipo(const QString &marcador)
{
    if (marcador.contains("ARQUIVO"_L1))
        return u"arquivo"_s;
    if (marcador.contains("PASTA"_L1))
        return u"pasta"_s;
    if (marcador.contains("COMANDO"_L1))
        return u"comando"_s;
    return {};
}

Gramatica gramatica(const QString &uso)
{
    Gramatica g;
    QString plano = uso;
    plano.remove(u'[').remove(u']');
    for (const QString &forma : plano.split(u'|', Qt::SkipEmptyParts)) {
        const QStringList w = forma.split(u' ', Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < w.size(); ++i) {
            const bool temSeguinte = i + 1 < w.size() && !w[i + 1].startsWith(u'-');
            if (w[i].startsWith(u'-')) {
                g.opcoes << w[i];
            } else if (ehPalavra(w[i])) {
                if (i == 0)
                    g.primeiras << w[i];
            } else {
                g.posicional = tipo(w[i]);
                continue;
            }
            if (!temSeguinte)
                continue;
            // The word after an option or a keyword is its argument, not a free one.
            const QString seguinte = w[++i];
            QStringList &lista = g.apos[w[i - 1]];
            lista << (ehPalavra(seguinte) ? seguinte : tipo(seguinte));
        }
    }
    g.primeiras.removeDuplicates();
    g.opcoes.removeDuplicates();
    return g;
}

QString aspas(const QStringList &palavras)
{
    return u'\'' + palavras.join(u' ') + u'\'';
}

// One "kind" line of the completion: files, folders, command names and plain words.
QString oferecer(const QStringList &itens)
{
    QStringList palavras;
    QStringList comandos;
    for (const QString &i : itens) {
        if (i == "arquivo"_L1 || i == "pasta"_L1 || i == "comando"_L1)
            comandos << u"_lumivox_oferecer_"_s + i;
        else if (!i.isEmpty())
            palavras << i;
    }
    if (!palavras.isEmpty())
        comandos << u"_lumivox_oferecer_palavras "_s + aspas(palavras);
    return comandos.isEmpty() ? u":"_s : comandos.join("; "_L1);
}

QString completar()
{
    QStringList todos;
    for (const Comando &c : listaComandos())
        todos << c.nome << c.apelidos;
    QString t;
    t += u"# bash completion for lumivox; generated from the command list, do not edit.\n"
         u"_lumivox_oferecer_palavras()\n{\n"
         u"    local p\n"
         u"    while IFS= read -r p; do COMPREPLY+=(\"$p\"); done < <(compgen -W \"$1\" -- "
         u"\"$_lumivox_atual\")\n}\n"
         u"_lumivox_oferecer_arquivo()\n{\n"
         u"    local p\n"
         u"    compopt -o filenames 2>/dev/null\n"
         u"    while IFS= read -r p; do COMPREPLY+=(\"$p\"); done < <(compgen -f -- \"$_lumivox_atual\")\n}\n"
         u"_lumivox_oferecer_pasta()\n{\n"
         u"    local p\n"
         u"    compopt -o filenames 2>/dev/null\n"
         u"    while IFS= read -r p; do COMPREPLY+=(\"$p\"); done < <(compgen -d -- \"$_lumivox_atual\")\n}\n"
         u"_lumivox_oferecer_comando()\n{\n"
         u"    _lumivox_oferecer_palavras "_s +
         aspas(todos) +
         u"\n}\n"
         u"_lumivox()\n{\n"
         u"    local _lumivox_atual=\"${COMP_WORDS[COMP_CWORD]}\"\n"
         u"    local anterior=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
         u"    COMPREPLY=()\n"
         u"    if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
         u"        _lumivox_oferecer_comando\n"
         u"        return 0\n"
         u"    fi\n"
         u"    local palavras='' primeiras='' posicional=''\n"
         u"    case \"${COMP_WORDS[1]}\" in\n"_s;
    for (const Comando &c : listaComandos()) {
        const Gramatica g = gramatica(c.uso);
        QStringList nomes{c.nome};
        nomes << c.apelidos;
        t += u"    "_s + nomes.join(u'|') + u")\n"_s;
        if (!g.apos.isEmpty()) {
            t += u"        case \"$anterior\" in\n"_s;
            for (auto it = g.apos.cbegin(); it != g.apos.cend(); ++it)
                t += u"        "_s + it.key() + u") "_s + oferecer(it.value()) + u"; return 0 ;;\n"_s;
            t += u"        esac\n"_s;
        }
        QStringList opcoes = g.opcoes;
        if (c.nome != "--ajuda"_L1)
            opcoes << u"--ajuda"_s;
        t += u"        palavras="_s + aspas(opcoes) + u"\n"_s;
        if (!g.primeiras.isEmpty())
            t += u"        primeiras="_s + aspas(g.primeiras) + u"\n"_s;
        if (!g.posicional.isEmpty())
            t += u"        posicional="_s + g.posicional + u"\n"_s;
        t += u"        ;;\n"_s;
    }
    t += u"    *) return 0 ;;\n"
         u"    esac\n"
         u"    if [[ \"$_lumivox_atual\" == -* ]]; then\n"
         u"        _lumivox_oferecer_palavras \"$palavras\"\n"
         u"        return 0\n"
         u"    fi\n"
         u"    [ \"$COMP_CWORD\" -eq 2 ] && [ -n \"$primeiras\" ] && _lumivox_oferecer_palavras "
         u"\"$primeiras\"\n"
         u"    [ -n \"$posicional\" ] && \"_lumivox_oferecer_$posicional\"\n"
         u"    return 0\n"
         u"}\n"
         u"complete -F _lumivox lumivox Lumivox\n"_s;
    return t;
}

bool gravar(const QString &caminho, const QString &texto)
{
    QFile f(caminho);
    const QByteArray bytes = texto.toUtf8();
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size())
        return true;
    std::fprintf(stderr, "gerarDocumentacao: não foi possível gravar %s\n", qPrintable(caminho));
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "uso: gerarDocumentacao PASTA VERSAO\n");
        return 1;
    }
    const QString pasta = QString::fromLocal8Bit(argv[1]);
    const QString versao = QString::fromLocal8Bit(argv[2]);
    const bool ok =
        gravar(pasta + u"/lumivox.1"_s, manual(versao)) && gravar(pasta + u"/lumivox.bash"_s, completar());
    return ok ? 0 : 1;
}
