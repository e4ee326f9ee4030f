#!/usr/bin/env python3
"""Connection-pressure attacks on an HTTP server on loopback, and the probe that measures the
service a normal client gets meanwhile (run on demand by ataques.sh, never in CI).

  ataques.py atacar --porta P --caminho /x --cenario C --segundos S
      Runs one attack for at most S seconds; prints "pronto" once it is in place.
      C: lento     300 clients sending one byte per second, reopened when closed
         ocioso    10,000 connections opened and held, sending nothing
         reabrir   256 connections sending nothing, reopened as soon as they are closed
         pipeline  4 clients pipelining requests without ever reading an answer
         baixar-lento  260 clients downloading --alvo (a big file) with a 2 KB receive
                   buffer, reading 512 bytes every 5 s, reopened when closed; from --origens
                   source addresses 127.0.0.2, 127.0.0.3, ... (one host by default), so the
                   probes (127.0.0.1) stand for the other terminals of the shop
         corpo-lento   16 clients each sending a complete 53 KB head for a POST to --alvo with
                   Content-Length 1 MiB, then the body one byte per segment, about 1000 bytes/s
                   each; reopened when closed
  ataques.py sondar --porta P --caminho /x --n N --intervalo S
      N requests on new connections, one every S seconds; prints one JSON line with the
      latency of each (null: no complete answer within 2 s).

Everything goes to 127.0.0.1 only, and every loop is bounded in count and time.
"""
import argparse, asyncio, json, resource, socket, sys, threading, time

HOST = "127.0.0.1"
LIMITE_SONDA = 2.0


def requisicao(caminho, fechar):
    return ("GET %s HTTP/1.1\r\nHost: bench\r\n%s\r\n" % (caminho, "Connection: close\r\n" if fechar else "")).encode()


async def abrir(porta, limite=10.0):
    return await asyncio.wait_for(asyncio.open_connection(HOST, porta), limite)


def fechar(w):
    try:
        w.transport.abort()
    except Exception:
        pass


async def lento(porta, caminho, fim, pronto):
    """One byte per second of a request head that never ends; a new connection when closed."""
    abertos = 0

    async def cliente():
        nonlocal abertos
        primeira = True
        while time.monotonic() < fim:
            try:
                r, w = await abrir(porta)
            except (OSError, asyncio.TimeoutError):
                await asyncio.sleep(0.05)
                continue
            if primeira:
                primeira = False
                abertos += 1
                if abertos == 300:
                    pronto()
            try:
                w.write(requisicao(caminho, False)[:-2] + b"X-Lento: ")
                while time.monotonic() < fim:
                    try:
                        dados = await asyncio.wait_for(r.read(4096), 1.0)
                        if not dados:
                            break  # closed by the server: reopen
                    except asyncio.TimeoutError:
                        w.write(b"a")
            except OSError:
                pass
            fechar(w)

    await asyncio.gather(*(cliente() for _ in range(300)))


async def ocioso(porta, fim, pronto, n=10_000, reabrir=False):
    """n connections that send nothing; with reabrir, each one is reopened when closed."""
    limite = asyncio.Semaphore(500)
    tentativas = 0

    async def cliente():
        nonlocal tentativas
        primeira = True
        while time.monotonic() < fim:
            try:
                async with limite:
                    r, w = await abrir(porta, max(0.1, min(10.0, fim - time.monotonic())))
            except (OSError, asyncio.TimeoutError):
                r = w = None
            if primeira:
                primeira = False
                tentativas += 1
                if tentativas == n:
                    pronto()
            if w is None:
                if not reabrir:
                    return
                await asyncio.sleep(0.01)
                continue
            try:
                await asyncio.wait_for(r.read(), max(0.0, fim - time.monotonic()))
            except (OSError, asyncio.TimeoutError):
                pass
            fechar(w)
            if not reabrir:
                return

    await asyncio.gather(*(cliente() for _ in range(n)))


async def baixar_lento(porta, alvo, fim, pronto, n=260, origens=1):
    """Slow downloaders: a tiny receive window, 512 bytes read every 5 s."""
    loop = asyncio.get_running_loop()
    abertos = 0

    async def cliente(i):
        nonlocal abertos
        origem = "127.0.0.%d" % (2 + i % origens)
        primeira = True
        while time.monotonic() < fim:
            s = socket.socket()
            try:
                s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 2048)  # before connecting
                s.bind((origem, 0))
                s.setblocking(False)
                await asyncio.wait_for(loop.sock_connect(s, (HOST, porta)), 10.0)
                await loop.sock_sendall(s, requisicao(alvo, False))
                if primeira:
                    primeira = False
                    abertos += 1
                    if abertos == n:
                        pronto()
                while time.monotonic() < fim:
                    await asyncio.sleep(min(5.0, max(0.0, fim - time.monotonic())))
                    try:
                        if not s.recv(512):
                            break  # closed by the server: reopen
                    except BlockingIOError:
                        pass
            except (OSError, asyncio.TimeoutError):
                await asyncio.sleep(0.05)
            finally:
                s.close()

    await asyncio.gather(*(cliente(i) for i in range(n)))


async def corpo_lento(porta, alvo, fim, pronto, n=16):
    """A complete 53 KB head, then the body a byte per segment."""
    loop = asyncio.get_running_loop()
    cabecalho = "POST %s HTTP/1.1\r\nHost: bench\r\nContent-Length: 1048576\r\n" % alvo
    i = 0
    while len(cabecalho) < 53 * 1024:
        cabecalho += "X-Lento-%d: %s\r\n" % (i, "v" * 1000)
        i += 1
    cabecalho = (cabecalho + "\r\n").encode()
    abertos = 0

    async def cliente():
        nonlocal abertos
        primeira = True
        while time.monotonic() < fim:
            s = socket.socket()
            try:
                s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)  # one byte per segment
                s.setblocking(False)
                await asyncio.wait_for(loop.sock_connect(s, (HOST, porta)), 10.0)
                await loop.sock_sendall(s, cabecalho)
                if primeira:
                    primeira = False
                    abertos += 1
                    if abertos == n:
                        pronto()
                enviados = 0
                while time.monotonic() < fim and enviados < 1048576:
                    await asyncio.wait_for(loop.sock_sendall(s, b"a"), 5.0)
                    enviados += 1
                    await asyncio.sleep(0.001)
            except (OSError, asyncio.TimeoutError):
                await asyncio.sleep(0.05)
            finally:
                s.close()

    await asyncio.gather(*(cliente() for _ in range(n)))


def pipeline(porta, caminho, fim, pronto):
    """Requests written as fast as the server takes them; the answers are never read."""
    lote = requisicao(caminho, False) * 200

    def cliente():
        while time.monotonic() < fim:
            s = socket.socket()
            try:
                s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)  # before connecting: small window
                s.settimeout(max(0.1, fim - time.monotonic()))
                s.connect((HOST, porta))
                while time.monotonic() < fim:
                    s.settimeout(max(0.01, fim - time.monotonic()))
                    s.sendall(lote)  # blocks while the server does not read
            except OSError:
                time.sleep(0.05)
            finally:
                s.close()

    clientes = [threading.Thread(target=cliente, daemon=True) for _ in range(4)]
    for c in clientes:
        c.start()
    time.sleep(2.0)
    pronto()
    for c in clientes:
        c.join()


def atacar(a):
    resource.setrlimit(resource.RLIMIT_NOFILE, (20_000, resource.getrlimit(resource.RLIMIT_NOFILE)[1]))
    fim = time.monotonic() + a.segundos
    avisado = False

    def pronto():
        nonlocal avisado
        if not avisado:
            avisado = True
            print("pronto", flush=True)

    async def principal():
        # Ready at the latest after 30 s, whatever the attack managed to open.
        asyncio.get_running_loop().call_later(min(30.0, a.segundos), pronto)
        if a.cenario == "lento":
            await lento(a.porta, a.caminho, fim, pronto)
        elif a.cenario == "baixar-lento":
            await baixar_lento(a.porta, a.alvo or a.caminho, fim, pronto, origens=a.origens)
        elif a.cenario == "corpo-lento":
            await corpo_lento(a.porta, a.alvo or a.caminho, fim, pronto)
        elif a.cenario == "ocioso":
            await ocioso(a.porta, fim, pronto)
        else:
            await ocioso(a.porta, fim, pronto, n=256, reabrir=True)

    if a.cenario == "pipeline":
        pipeline(a.porta, a.caminho, fim, pronto)
    else:
        asyncio.run(principal())


def uma_sonda(porta, pedido):
    inicio = time.perf_counter()
    prazo = inicio + LIMITE_SONDA
    try:
        with socket.create_connection((HOST, porta), timeout=LIMITE_SONDA) as s:
            s.sendall(pedido)
            dados = b""
            while True:
                restante = prazo - time.perf_counter()
                if restante <= 0:
                    return None
                s.settimeout(restante)
                bloco = s.recv(65536)
                if not bloco:
                    return None
                dados += bloco
                fim = dados.find(b"\r\n\r\n")
                if fim < 0:
                    continue
                cabecalho = dados[:fim].decode("latin-1").split("\r\n")
                if not cabecalho[0].startswith("HTTP/1.1 200"):
                    return None
                tamanho = 0
                for linha in cabecalho[1:]:
                    nome, _, valor = linha.partition(":")
                    if nome.strip().lower() == "content-length":
                        tamanho = int(valor.strip())
                if len(dados) - fim - 4 >= tamanho:
                    return (time.perf_counter() - inicio) * 1000.0
    except OSError:
        return None


def sondar(a):
    pedido = requisicao(a.caminho, True)
    inicio = time.monotonic()
    latencias = []
    for i in range(a.n):
        espera = inicio + i * a.intervalo - time.monotonic()
        if espera > 0:
            time.sleep(espera)
        latencias.append(uma_sonda(a.porta, pedido))
    print(json.dumps(latencias), flush=True)


def main():
    ap = argparse.ArgumentParser()
    sub = ap.add_subparsers(dest="comando", required=True)
    at = sub.add_parser("atacar")
    at.add_argument("--porta", type=int, required=True)
    at.add_argument("--caminho", required=True)
    at.add_argument("--cenario", choices=["lento", "ocioso", "reabrir", "pipeline", "baixar-lento", "corpo-lento"],
                    required=True)
    at.add_argument("--alvo", help="path the attack asks for, when it is not --caminho")
    at.add_argument("--origens", type=int, default=1, help="baixar-lento: source addresses (1 to 200)")
    at.add_argument("--segundos", type=float, default=60.0)
    so = sub.add_parser("sondar")
    so.add_argument("--porta", type=int, required=True)
    so.add_argument("--caminho", required=True)
    so.add_argument("--n", type=int, default=300)
    so.add_argument("--intervalo", type=float, default=0.1)
    a = ap.parse_args()
    if a.comando == "atacar":
        a.segundos = min(a.segundos, 300.0)
        a.origens = max(1, min(a.origens, 200))
        atacar(a)
    else:
        a.n = min(a.n, 10_000)
        sondar(a)


if __name__ == "__main__":
    sys.exit(main())
