#!/usr/bin/python3
"""Event-loop stalls of the window, measured the way a window manager sees them: a probe
(sondaPing) sends the window a _NET_WM_PING every 2 ms and times each answer, which the window
sends from its event loop. The longest delay during an action is that action's worst stall.

Two builds run in the same session, one after the other in each round, so the shared machine's
load weighs on both; medians over the rounds, and the ratio. The idle window is the reference:
the same probe with nothing happening.

Usage: rodar.py BUILD_ANTES BUILD_DEPOIS [ROUNDS]
  Each BUILD is a build folder with Lumivox, data/app.so and Exemplo (a RelWithDebInfo tree).
Scenario (800x600 window, the issue's sizes): 30 campaigns, then "Adicionar Campanha" and
"Salvar" with 31; campaign screen to satisfaction screen (twice); the terminals screen while
50 terminals of 12 shops appear one by one; the terminals screen opened on 50; the first
"Baixar" of the firmware screen.
"""
import json
import os
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

AQUI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(AQUI, "..", "..", "tests", "processos"))
from sessaoGrafica import (SessaoGrafica, consultar_status, esperar, parar, porta_livre,  # noqa: E402
                           preparar_programa, terminal)

TILES = {"Campanha Marketing": 150, "Relatório Satisfação": 250, "Terminais": 350,
         "Atualização KVNs": 450, "Configurações": 550}
INTERVALO_PING_MS = 2


def compilar_sonda():
    destino = os.path.join(tempfile.gettempdir(), "lumivox-sondaPing")
    fonte = os.path.join(AQUI, "sondaPing.c")
    if not os.path.exists(destino) or os.path.getmtime(destino) < os.path.getmtime(fonte):
        subprocess.run(["cc", "-O2", "-o", destino, fonte, "-lX11"], check=True)
    return destino


def calibrar(build):
    """Where the buttons are, in window coordinates: read once from the accessibility tree, in
    a session of its own (the measured runs have no accessibility bridge)."""
    r = subprocess.run([sys.executable, __file__, "--calibrar", build], stdout=subprocess.PIPE, check=True)
    return json.loads(r.stdout)


def _calibrar(build):
    pasta = tempfile.mkdtemp(prefix="lumivox-calibrar-")
    executavel, local = preparar_programa(build, pasta, campanhas=3)
    with SessaoGrafica(1366, 768).iniciar(acessibilidade=True) as sessao:
        processo = sessao.lumivox(executavel, pasta, local, extras={"LUMIVOX_PORTA_SERVIDOR": str(porta_livre())})
        import arvoreAcessivel as arvore
        import pyatspi
        janela_x = sessao.janela("Lumivox")
        esperar(lambda: _tamanho(sessao, janela_x) == (800, 600), 30, 0.2, "800x600")
        app = arvore.aplicacao(processo.pid)
        principal = arvore.janela(app, "Lumivox")
        pontos = {}

        def centro(no):
            e = no.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
            return [e.x + e.width // 2, e.y + e.height // 2]

        sessao.clicar(janela_x, 50, TILES["Campanha Marketing"])
        for nome in ("Adicionar Campanha", "Salvar"):
            pontos[nome] = centro(arvore.esperar_controle(principal, nome))
        sessao.clicar(janela_x, 50, TILES["Atualização KVNs"])
        pontos["Baixar"] = centro(arvore.esperar_controle(principal, "Baixar última atualização do servidor"))
        parar(processo)
    print(json.dumps(pontos))


def _tamanho(sessao, janela):
    saida = sessao.xdotool("getwindowgeometry", str(janela))
    for linha in saida.splitlines():
        if "Geometry:" in linha:
            largura, altura = linha.split()[-1].split("x")
            return int(largura), int(altura)
    return None


def configurar_host(pasta):
    """The vendor's update server at 127.0.0.1 (nobody listens there: the first "Baixar" makes
    the program's first network request, then fails at once)."""
    banco = sqlite3.connect(os.path.join(pasta, "database", "dbLumivox.db"))
    nome, = banco.execute("SELECT nome FROM parametros WHERE nome LIKE '%ServidorLigarInicializacao'").fetchone()
    prefixo = nome[: -len("ServidorLigarInicializacao")]
    banco.execute("INSERT INTO parametros(nome, buffer) VALUES (?, '127.0.0.1')", (prefixo + "ServidorAtualizacaoHost",))
    banco.commit()
    banco.close()


def uma_rodada(build, pontos, sonda):
    pasta = tempfile.mkdtemp(prefix="lumivox-bench-janela-")
    executavel, local = preparar_programa(build, pasta, campanhas=30)
    configurar_host(pasta)
    porta = porta_livre()
    resultado = {}
    with SessaoGrafica(1366, 768).iniciar() as sessao:
        processo = sessao.lumivox(executavel, pasta, local, extras={"LUMIVOX_PORTA_SERVIDOR": str(porta)})
        janela = sessao.janela("Lumivox")
        esperar(lambda: _tamanho(sessao, janela) == (800, 600), 60, 0.2, "800x600")
        time.sleep(2)
        saida_ping = open(os.path.join(pasta, "ping.txt"), "w+")
        ping = subprocess.Popen([sonda, str(janela), str(INTERVALO_PING_MS)], stdout=saida_ping, env=sessao.env)
        acoes = []

        def acao(nome, fazer, duracao):
            inicio = time.monotonic() * 1000
            fazer()
            time.sleep(duracao)
            acoes.append((nome, inicio, time.monotonic() * 1000))

        def clicar(x, y):
            return lambda: sessao.clicar(janela, x, y)

        acao("ocioso (referência)", lambda: None, 3)
        acao("abrir campanhas (30)", clicar(50, TILES["Campanha Marketing"]), 4)
        acao("Adicionar Campanha", clicar(*pontos["Adicionar Campanha"]), 3)
        acao("Salvar (31 campanhas)", clicar(*pontos["Salvar"]), 4)
        acao("campanhas -> satisfação (1)", clicar(50, TILES["Relatório Satisfação"]), 4)
        acao("satisfação -> campanhas", clicar(50, TILES["Campanha Marketing"]), 4)
        acao("campanhas -> satisfação (2)", clicar(50, TILES["Relatório Satisfação"]), 4)
        acao("abrir terminais (0)", clicar(50, TILES["Terminais"]), 2)
        for i in range(50):
            acao(f"terminal novo {i + 1}", lambda i=i: consultar_status(porta, *terminal(i)), 0.5)
        acao("sair dos terminais", clicar(50, TILES["Configurações"]), 2)
        acao("abrir terminais (50)", clicar(50, TILES["Terminais"]), 3)
        acao("abrir atualização", clicar(50, TILES["Atualização KVNs"]), 3)
        acao("primeiro Baixar", clicar(*pontos["Baixar"]), 3)
        ping.terminate()
        ping.wait()
        saida_ping.seek(0)
        linhas = saida_ping.read().splitlines()
        saida_ping.close()
        parar(processo)
    respostas = []
    for linha in linhas:
        partes = linha.split()
        if partes[0] == "perdido":
            respostas.append((float(partes[1]), float("inf")))
        else:
            respostas.append((float(partes[0]), float(partes[1])))
    for nome, inicio, fim in acoes:
        atrasos = [a for enviado, a in respostas if inicio <= enviado <= fim]
        resultado[nome] = max(atrasos) if atrasos else float("nan")
    return resultado


def main():
    if sys.argv[1] == "--calibrar":
        _calibrar(sys.argv[2])
        return
    antes, depois = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    rodadas = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    sonda = compilar_sonda()
    pontos = {antes: calibrar(antes), depois: calibrar(depois)}
    medidas = {antes: [], depois: []}
    for _ in range(rodadas):
        for build in (antes, depois):
            # Other sessions on a shared machine start and stop X servers too: a round whose
            # program lost its display is run again.
            for tentativa in range(3):
                try:
                    medidas[build].append(uma_rodada(build, pontos[build], sonda))
                    break
                except RuntimeError as erro:
                    if "could not connect to display" not in str(erro) or tentativa == 2:
                        raise
                    print(f"rodada repetida: {str(erro).splitlines()[1]}", file=sys.stderr)
    nomes = list(medidas[antes][0].keys())
    novos = [n for n in nomes if n.startswith("terminal novo")]
    print(f"pior atraso do ping (ms), mediana de {rodadas} rodadas; máquina compartilhada")
    print(f"{'ação':32} {'antes':>9} {'depois':>9} {'razão':>7}")

    def linha(nome, a, d):
        razao = a / d if d > 0 else float("inf")
        print(f"{nome:32} {a:9.1f} {d:9.1f} {razao:7.2f}")

    for nome in nomes:
        if nome in novos:
            continue
        linha(nome, statistics.median(r[nome] for r in medidas[antes]),
              statistics.median(r[nome] for r in medidas[depois]))
    for titulo, grupo in (("terminal novo 1-10", novos[:10]), ("terminal novo 41-50", novos[-10:]),
                          ("terminal novo (pior)", novos)):
        a = statistics.median(max(r[n] for n in grupo) for r in medidas[antes])
        d = statistics.median(max(r[n] for n in grupo) for r in medidas[depois])
        linha(titulo, a, d)


if __name__ == "__main__":
    main()
