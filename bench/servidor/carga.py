#!/usr/bin/env python3
"""Bounded load test of the device server on loopback (run on demand, not in CI).

Starts `Lumivox servidor` in a fresh temporary folder with generated packages, then runs
20 concurrent clients sending 2,000 votes in total while 4 package downloads run. Checks that
exactly 2,000 rows were stored and that every download's bytes equal the file, and prints the
vote rate and the download rates.

Usage: bench/servidor/carga.py [--lumivox build/Lumivox] [--mb 256] [--votos 2000] [--clientes 20]
"""
import argparse, hashlib, http.client, os, shutil, signal, sqlite3, subprocess, sys, tempfile, threading, time

PORTA = 8000


def esperar_porta(proc, limite=15.0):
    fim = time.time() + limite
    while time.time() < fim:
        if proc.poll() is not None:
            sys.exit("o servidor terminou: código %s" % proc.returncode)
        try:
            c = http.client.HTTPConnection("127.0.0.1", PORTA, timeout=1)
            c.request("GET", "/ping/")
            c.getresponse().read()
            return
        except OSError:
            time.sleep(0.1)
    sys.exit("o servidor não respondeu")


def baixar(caminho, md5_esperado, tamanho, resultados, i):
    t0 = time.time()
    c = http.client.HTTPConnection("127.0.0.1", PORTA, timeout=120)
    c.request("GET", caminho, headers={"nome": "carga-%d" % i})
    r = c.getresponse()
    h = hashlib.md5()
    n = 0
    while True:
        bloco = r.read(1 << 20)
        if not bloco:
            break
        h.update(bloco)
        n += len(bloco)
    resultados[i] = (r.status, n == tamanho and h.hexdigest() == md5_esperado, n / (time.time() - t0) / 1e6)


def votar(n, cliente, erros):
    c = http.client.HTTPConnection("127.0.0.1", PORTA, timeout=30)
    for k in range(n):
        c.request("GET", "/satisfacao/%d/%d" % (cliente * 100000 + k, k % 5 + 1), headers={"terminal": "T%d" % cliente})
        r = c.getresponse()
        corpo = r.read()
        if r.status != 200 or corpo != "Voto Processado.".encode():
            erros.append((r.status, corpo))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--lumivox", default=os.path.join(os.path.dirname(__file__), "../../build/Lumivox"))
    ap.add_argument("--mb", type=int, default=256)
    ap.add_argument("--votos", type=int, default=2000)
    ap.add_argument("--clientes", type=int, default=20)
    a = ap.parse_args()
    lumivox = os.path.abspath(a.lumivox)
    pasta = tempfile.mkdtemp(prefix="carga-servidor-")
    try:
        os.makedirs(os.path.join(pasta, "selecionados"))
        arquivos = {"/test/": "pacote_multimidia_selecionado.zip",
                    "/update/propagandas": "selecionados/pacote_multimidia_propaganda.zip"}
        md5 = {}
        for rota, nome in arquivos.items():
            h = hashlib.md5()
            with open(os.path.join(pasta, nome), "wb") as f:
                for i in range(a.mb):
                    bloco = os.urandom(1 << 16) * 16
                    h.update(bloco)
                    f.write(bloco)
            md5[rota] = h.hexdigest()
        tamanho = a.mb << 20
        proc = subprocess.Popen([lumivox, "servidor"], cwd=pasta, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            esperar_porta(proc)
            resultados = {}
            downloads = [threading.Thread(target=baixar, args=(rota, md5[rota], tamanho, resultados, i))
                         for i, rota in enumerate(list(arquivos) * 2)]
            for t in downloads:
                t.start()
            erros = []
            por_cliente = a.votos // a.clientes
            t0 = time.time()
            votantes = [threading.Thread(target=votar, args=(por_cliente, c, erros)) for c in range(a.clientes)]
            for t in votantes:
                t.start()
            for t in votantes:
                t.join()
            duracao_votos = time.time() - t0
            for t in downloads:
                t.join()
        finally:
            proc.send_signal(signal.SIGTERM)
            proc.wait(timeout=30)
        linhas = sqlite3.connect(os.path.join(pasta, "database", "dbLumivox.db")).execute(
            "select count(*) from satisfacaoEvento").fetchone()[0]
        print("votos: %d enviados por %d clientes em %.2f s (%.0f votos/s), %d respostas erradas, %d linhas gravadas"
              % (por_cliente * a.clientes, a.clientes, duracao_votos, por_cliente * a.clientes / duracao_votos, len(erros), linhas))
        for i in sorted(resultados):
            status, ok, mbs = resultados[i]
            print("download %d: status %d, bytes iguais ao arquivo: %s, %.0f MB/s" % (i, status, ok, mbs))
        falhou = linhas != por_cliente * a.clientes or erros or len(resultados) != 4 or \
            not all(s == 200 and ok for s, ok, _ in resultados.values()) or proc.returncode != 0
        print("saída do servidor: %d" % proc.returncode)
        print("RESULTADO: %s" % ("FALHA" if falhou else "OK"))
        return 1 if falhou else 0
    finally:
        shutil.rmtree(pasta, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
