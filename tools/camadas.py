#!/usr/bin/env python3
"""Checks the include graph of app/ against the layer order written in tools/camadas.txt.

Each folder of app/ (a file's own directory, relative to app/) belongs to the layer of the
longest entry of camadas.txt that is the folder or one of its parents; "." is the root of app/.
An include may point to the same layer or a lower one, never to a higher one. Neither folders
nor files (a header and its source count as one) may include each other in a cycle. Exits 1
and lists every offence otherwise.

Usage: tools/camadas.py [APP_FOLDER]   (default: app/ beside tools/)
"""
import os
import re
import sys

AQUI = os.path.dirname(os.path.abspath(__file__))
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def ler_camadas():
    camadas = []
    with open(os.path.join(AQUI, "camadas.txt"), encoding="utf-8") as f:
        for linha in f:
            linha = linha.split("#", 1)[0].strip()
            if linha:
                camadas.append(linha.split())
    return camadas


def camada_de(pasta, camadas):
    """Index of the folder's layer, or None when no entry covers it."""
    melhor, nivel = -1, None
    for i, pastas in enumerate(camadas):
        for p in pastas:
            if p == ".":
                if pasta == "" and melhor < 0:
                    melhor, nivel = 0, i
            elif (pasta == p or pasta.startswith(p + "/")) and len(p) > melhor:
                melhor, nivel = len(p), i
    return nivel


def resolver(app, pasta_arquivo, incluido):
    """Path below app/ of an included file of the tree, or None (a library's or a generated one).
    Like the compiler: first beside the including file, then from app/."""
    for base in (os.path.join(app, pasta_arquivo), app):
        alvo = os.path.normpath(os.path.join(base, incluido))
        if os.path.isfile(alvo):
            return os.path.relpath(alvo, app)
    return None


def ciclos(arestas):
    """Strongly connected components of more than one node (Tarjan, without recursion)."""
    indice, baixo, na_pilha, pilha, saida = {}, {}, set(), [], []
    contador = 0
    for raiz in sorted(arestas):
        if raiz in indice:
            continue
        trabalho = [(raiz, iter(sorted(arestas.get(raiz, ()))))]
        indice[raiz] = baixo[raiz] = contador
        contador += 1
        pilha.append(raiz)
        na_pilha.add(raiz)
        while trabalho:
            v, vizinhos = trabalho[-1]
            avancou = False
            for w in vizinhos:
                if w not in indice:
                    indice[w] = baixo[w] = contador
                    contador += 1
                    pilha.append(w)
                    na_pilha.add(w)
                    trabalho.append((w, iter(sorted(arestas.get(w, ())))))
                    avancou = True
                    break
                if w in na_pilha:
                    baixo[v] = min(baixo[v], indice[w])
            if avancou:
                continue
            trabalho.pop()
            if trabalho:
                baixo[trabalho[-1][0]] = min(baixo[trabalho[-1][0]], baixo[v])
            if baixo[v] == indice[v]:
                componente = []
                while True:
                    w = pilha.pop()
                    na_pilha.discard(w)
                    componente.append(w)
                    if w == v:
                        break
                if len(componente) > 1:
                    saida.append(sorted(componente))
    return saida


def verificar(app, camadas):
    erros = []
    pastas = {}
    unidades = {}
    for base, subpastas, arquivos in os.walk(app):
        subpastas.sort()
        for nome in sorted(arquivos):
            if not nome.endswith((".h", ".cpp")):
                continue
            caminho = os.path.join(base, nome)
            relativo = os.path.relpath(caminho, app)
            origem = os.path.dirname(relativo)
            nivel_origem = camada_de(origem, camadas)
            if nivel_origem is None:
                erros.append(f"app/{relativo}: a pasta '{origem}' não tem camada em tools/camadas.txt")
                continue
            unidade = os.path.splitext(relativo)[0]
            with open(caminho, encoding="utf-8") as f:
                texto = f.read()
            for incluido in INCLUDE.findall(texto):
                alvo = resolver(app, origem, incluido)
                if alvo is None:
                    continue
                destino = os.path.dirname(alvo)
                nivel_destino = camada_de(destino, camadas)
                if nivel_destino is None:
                    erros.append(f"app/{alvo}: a pasta '{destino}' não tem camada em tools/camadas.txt")
                    continue
                if nivel_destino > nivel_origem:
                    erros.append(f"app/{relativo} inclui {incluido}: camada {nivel_destino + 1} "
                                 f"({' '.join(camadas[nivel_destino])}) acima da {nivel_origem + 1} "
                                 f"({' '.join(camadas[nivel_origem])})")
                if destino != origem:
                    pastas.setdefault(origem, set()).add(destino)
                alvo_unidade = os.path.splitext(alvo)[0]
                if alvo_unidade != unidade:
                    unidades.setdefault(unidade, set()).add(alvo_unidade)
    for c in ciclos(pastas):
        erros.append("ciclo entre pastas: " + " <-> ".join(p or "." for p in c))
    for c in ciclos(unidades):
        erros.append("ciclo entre arquivos: " + " <-> ".join(c))
    return sorted(set(erros))


def main():
    app = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(AQUI, "..", "app")
    erros = verificar(app, ler_camadas())
    for e in erros:
        print(e)
    if erros:
        print(f"{len(erros)} problema(s) nas camadas; a ordem está em tools/camadas.txt.", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
