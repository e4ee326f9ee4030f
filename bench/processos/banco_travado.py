#!/usr/bin/env python3
"""Device server while another process holds the database's write lock.

Starts `Lumivox servidor` on a copy of the sample folder, then for SECONDS seconds sends votes
and status polls from two client threads, once with the database free (reference) and once
while this script holds the write lock (BEGIN IMMEDIATE) for the whole phase. Prints the status
latency (median, p99, max), the vote latency, and whether every vote was stored afterwards.

Usage: bench/processos/banco_travado.py build-rel/Lumivox [SECONDS]
"""
import http.client
import os
import shutil
import signal
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import threading
import time


def quantil(valores, q):
    v = sorted(valores)
    return v[min(len(v) - 1, int(q * len(v)))]


def fase(porta, segundos, primeiro_codigo):
    status_ms, voto_ms, enviados = [], [], []
    fim = time.monotonic() + segundos

    def votos():
        c = http.client.HTTPConnection("127.0.0.1", porta, timeout=30)
        codigo = primeiro_codigo
        while time.monotonic() < fim:
            t = time.monotonic()
            c.request("GET", f"/satisfacao/{codigo}/{1 + codigo % 5}")
            r = c.getresponse()
            corpo = r.read()
            voto_ms.append((time.monotonic() - t) * 1000)
            assert r.status == 200 and corpo == b"Voto Processado.", (r.status, corpo)
            enviados.append(str(codigo))
            codigo += 1
            time.sleep(0.005)

    def status():
        c = http.client.HTTPConnection("127.0.0.1", porta, timeout=30)
        while time.monotonic() < fim:
            t = time.monotonic()
            c.request("GET", "/update/status")
            r = c.getresponse()
            r.read()
            status_ms.append((time.monotonic() - t) * 1000)
            time.sleep(0.01)

    threads = [threading.Thread(target=votos), threading.Thread(target=status)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return status_ms, voto_ms, enviados


def linha(nome, valores):
    return (f"{nome:28s} n={len(valores):5d}  mediana={statistics.median(valores):7.2f} ms  "
            f"p99={quantil(valores, 0.99):7.2f} ms  max={max(valores):8.2f} ms")


def main():
    lumivox = os.path.abspath(sys.argv[1])
    segundos = float(sys.argv[2]) if len(sys.argv) > 2 else 10
    pasta = tempfile.mkdtemp(prefix="lumivox-bench-")
    env = dict(os.environ, LOCALAPPDATA=os.path.join(pasta, "local"), HOME=pasta,
               LUMIVOX_PORTA_SERVIDOR="0")
    try:
        shutil.copytree(os.path.join(os.path.dirname(lumivox), "Exemplo"), os.path.join(pasta, "dados"))
        for args in (["pasta-dados", os.path.join(pasta, "dados")], ["atualizar"]):
            subprocess.run([lumivox] + args, cwd=pasta, env=env, check=True, stdout=subprocess.DEVNULL)
        # The server writes its log lines to standard output too: to a file, never a pipe left unread.
        saida = open(os.path.join(pasta, "servidor.txt"), "w+")
        servidor = subprocess.Popen([lumivox, "servidor"], cwd=pasta, env=env, stdout=saida)
        porta = None
        while porta is None:
            time.sleep(0.1)
            saida.seek(0)
            for texto in saida.read().splitlines():
                if "na porta " in texto:
                    porta = int(texto.split("na porta ")[1].split()[0])
        banco = os.path.join(pasta, "database", "dbLumivox.db")

        livre = fase(porta, segundos, 1)
        trava = sqlite3.connect(banco, isolation_level=None, timeout=10)
        trava.execute("BEGIN IMMEDIATE")
        travado = fase(porta, segundos, 1_000_000)
        trava.execute("COMMIT")
        trava.close()

        esperados = set(livre[2] + travado[2])
        prazo = time.monotonic() + 30
        while time.monotonic() < prazo:
            with sqlite3.connect(banco) as c:
                gravados = {r[0] for r in c.execute("SELECT codigoBarra FROM satisfacaoEvento")}
            if esperados <= gravados:
                break
            time.sleep(0.2)
        servidor.send_signal(signal.SIGTERM)
        codigo = servidor.wait(timeout=60)

        print(linha("status, banco livre", livre[0]))
        print(linha("status, banco travado", travado[0]))
        print(linha("voto, banco livre", livre[1]))
        print(linha("voto, banco travado", travado[1]))
        print(f"p99 do status travado / livre: {quantil(travado[0], 0.99) / quantil(livre[0], 0.99):.2f}x")
        print(f"votos enviados {len(esperados)}, gravados {len(esperados & gravados)}; "
              f"saída do servidor {codigo}")
    finally:
        shutil.rmtree(pasta, ignore_errors=True)


if __name__ == "__main__":
    main()
