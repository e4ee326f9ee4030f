"""A private graphical session for the process tests and the window benchmark.

Starts what a desktop would give the program, each piece private to the caller and stopped by it:
an X server (Xvfb, which picks a free display itself), optionally a D-Bus session bus with the
accessibility bus that at-spi2-core starts on demand, and the built Lumivox with its own program
folder. Works as root on a bare machine with no session bus beforehand (CI).

Keyboard and pointer go through XTEST (xdotool); the accessibility tree is read with pyatspi, which
must be imported only after `SessaoGrafica.iniciar(acessibilidade=True)` (it connects at import).
"""
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

MARCAS_DE_FALHA = (b"AddressSanitizer", b"runtime error:", b"LeakSanitizer", b"QFATAL", b"free(): ")


def esperar(condicao, limite, passo=0.1, mensagem="condição"):
    """Polls until condicao() is true (its value is returned) or limite seconds pass."""
    fim = time.monotonic() + limite
    while True:
        valor = condicao()
        if valor:
            return valor
        if time.monotonic() > fim:
            raise TimeoutError(f"esperou {limite} s por {mensagem}")
        time.sleep(passo)


class SessaoGrafica:
    def __init__(self, largura=1280, altura=800):
        self.tamanho = f"{largura}x{altura}x24"
        self.processos = []
        self.temporaria = tempfile.mkdtemp(prefix="lumivox-sessao-")
        self.env = dict(os.environ)
        for nome in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"):
            self.env.pop(nome, None)

    # --- lifetime -------------------------------------------------------------------------
    def iniciar(self, acessibilidade=False):
        # -noreset: the server would reset when its last client leaves (the check below), and a
        # program connecting during the reset is refused.
        # Other sessions start and stop X servers on the same machine at the same time: a display
        # number handed out may be lost to a race over its lock, so the server is asked to answer
        # before it is used, and started again on another number when it does not.
        for _ in range(5):
            if self._iniciar_xvfb():
                break
        else:
            raise RuntimeError("Xvfb não atendeu em nenhum display")
        if acessibilidade:
            self._iniciar_dbus()
        return self

    def _iniciar_xvfb(self):
        leitura, escrita = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(escrita), "-screen", "0", self.tamanho,
                                 "-nolisten", "tcp", "-noreset"], pass_fds=(escrita,),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(escrita)
        numero = b""
        with os.fdopen(leitura, "rb") as saida:
            while not numero.endswith(b"\n"):
                pedaco = saida.read(1)
                if not pedaco:
                    break
                numero += pedaco
        display = ":" + numero.decode().strip()

        def atende():
            if xvfb.poll() is not None:
                return "morto"
            r = subprocess.run(["xdotool", "getdisplaygeometry"], env=dict(self.env, DISPLAY=display),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            return "sim" if r.returncode == 0 else None
        try:
            resposta = esperar(atende, 15, 0.1, "o Xvfb") if numero.endswith(b"\n") else "morto"
        except TimeoutError:
            resposta = "morto"
        if resposta != "sim":
            if xvfb.poll() is None:
                xvfb.kill()
            xvfb.wait()
            return False
        self.processos.append(xvfb)
        self.env["DISPLAY"] = display
        return True

    def _iniciar_dbus(self):
        runtime = os.path.join(self.temporaria, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.env["XDG_RUNTIME_DIR"] = runtime
        # A session bus of our own; the accessibility bus (org.a11y.Bus) is started from it on
        # demand by at-spi-bus-launcher, as on a desktop.
        dbus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.env)
        self.processos.append(dbus)
        endereco = dbus.stdout.readline().decode().strip()
        if not endereco:
            raise RuntimeError("dbus-daemon não iniciou")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = endereco
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self.env["QT_ACCESSIBILITY"] = "1"
        self.env["NO_AT_BRIDGE"] = "0"
        # pyatspi, imported afterwards in this process, talks to this session.
        for nome in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"):
            os.environ[nome] = self.env[nome]

    def encerrar(self):
        for p in reversed(self.processos):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
            for arquivo in (p.stdout, getattr(p, "arquivo_erro", None)):
                if arquivo is not None:
                    arquivo.close()
        self.processos.clear()
        # at-spi-bus-launcher and the registry were started by the bus; they leave with it.
        shutil.rmtree(self.temporaria, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.encerrar()

    # --- the program ----------------------------------------------------------------------
    def lumivox(self, executavel, pasta_programa, local_app_data, argumentos=(), extras=None):
        env = dict(self.env)
        env["LOCALAPPDATA"] = local_app_data
        env["HOME"] = pasta_programa
        env["ASAN_OPTIONS"] = "detect_leaks=0"
        env.update(extras or {})
        saida = open(os.path.join(self.temporaria, f"lumivox-{len(self.processos)}.err"), "wb+")
        processo = subprocess.Popen([executavel, *argumentos], cwd=pasta_programa, env=env,
                                    stdout=subprocess.DEVNULL, stderr=saida)
        processo.arquivo_erro = saida
        self.processos.append(processo)
        return processo

    @staticmethod
    def erro_de(processo):
        processo.arquivo_erro.seek(0)
        return processo.arquivo_erro.read()

    @staticmethod
    def sem_relatorio_de_falha(erro):
        return not any(marca in erro for marca in MARCAS_DE_FALHA)

    # --- X --------------------------------------------------------------------------------
    def xdotool(self, *argumentos):
        return subprocess.run(["xdotool", *argumentos], env=self.env, check=True,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode()

    def janela(self, titulo, limite=60):
        def procurar():
            # A program that ended will show no window: say why at once.
            for p in self.processos:
                if getattr(p, "arquivo_erro", None) is not None and p.poll() is not None:
                    raise RuntimeError(f"o programa terminou ({p.returncode}) antes da janela "
                                       f"'{titulo}':\n{self.erro_de(p)[-3000:].decode(errors='replace')}")
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{titulo}$"],
                               env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            ids = r.stdout.split()
            return int(ids[0]) if ids else None
        return esperar(procurar, limite, mensagem=f"a janela '{titulo}'")

    def janela_ativa(self):
        r = subprocess.run(["xdotool", "getactivewindow", "getwindowname"], env=self.env,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        return r.stdout.decode().strip()

    def devolver_foco(self, janela):
        """What a window manager does when a dialog closes: the keyboard goes back to the window
        it belongs to. Xvfb runs none, and X leaves the focus on the root window (the program's
        own request comes with an older timestamp than the revert and is ignored)."""
        self.xdotool("windowfocus", "--sync", str(janela))

    def teclas(self, *teclas, atraso=60):
        """Keys to whatever window holds the X focus, as a user types them."""
        self.xdotool("key", "--delay", str(atraso), *teclas)

    def digitar(self, texto):
        self.xdotool("type", "--delay", "40", texto)

    def clicar(self, janela, x, y):
        self.xdotool("mousemove", "--window", str(janela), str(x), str(y), "click", "1")

    def fechar(self, janela):
        """WM_DELETE_WINDOW, as a window manager closes a window (xdotool's windowclose would
        destroy it instead of asking the client)."""
        codigo = (
            "import sys\n"
            "from ctypes import *\n"
            "x = CDLL('libX11.so.6')\n"
            "x.XOpenDisplay.restype = c_void_p\n"
            "d = x.XOpenDisplay(None)\n"
            "x.XInternAtom.restype = c_ulong\n"
            "x.XInternAtom.argtypes = [c_void_p, c_char_p, c_int]\n"
            "p = x.XInternAtom(d, b'WM_PROTOCOLS', 0)\n"
            "w = x.XInternAtom(d, b'WM_DELETE_WINDOW', 0)\n"
            "class E(Structure):\n"
            "    _fields_ = [('type', c_int), ('serial', c_ulong), ('send_event', c_int),\n"
            "                ('display', c_void_p), ('window', c_ulong), ('message_type', c_ulong),\n"
            "                ('format', c_int), ('l', c_long * 5), ('pad', c_char * 96)]\n"
            "e = E(); e.type = 33; e.window = int(sys.argv[1]); e.message_type = p; e.format = 32\n"
            "e.l[0] = w\n"
            "x.XSendEvent.argtypes = [c_void_p, c_ulong, c_int, c_long, c_void_p]\n"
            "x.XSendEvent(d, e.window, 0, 0, byref(e)); x.XFlush(c_void_p(d))\n"
        )
        subprocess.run([sys.executable, "-c", codigo, str(janela)], env=self.env, check=True)

    def captura(self, caminho):
        subprocess.run(["import", "-window", "root", caminho], env=self.env, check=True,
                       stderr=subprocess.DEVNULL)


def copiar_programa(origem_exemplo, destino):
    """A program folder with the built sample folder, as a first start finds it."""
    os.makedirs(destino, exist_ok=True)
    shutil.copytree(origem_exemplo, os.path.join(destino, "Exemplo"))


def parar(processo, limite=60):
    if processo.poll() is None:
        processo.send_signal(signal.SIGTERM)
    try:
        processo.wait(limite)
    except subprocess.TimeoutExpired:
        processo.kill()
        processo.wait()


# --- data for the scenarios ---------------------------------------------------------------
MIDIAS_EXEMPLO = ("natal_banner1.jpg", "natal_banner2.png", "ofertas_semana.jpg", "ofertas_quadrado.jpg")


def escrever_campanhas(pasta_csv, quantidade):
    """quantidade campaigns with media, and a period, an hour range or groups on some of them,
    so that every kind of card control is there."""
    arquivos, agenda = [], []
    for i in range(1, quantidade + 1):
        nome = f"Campanha{i}"
        midias = [MIDIAS_EXEMPLO[(i + k) % len(MIDIAS_EXEMPLO)] for k in range(1 + i % 3)]
        arquivos.append(";".join([nome, *midias]))
        periodo = "01/12/2030-25/12/2030" if i % 3 == 0 else ""
        horas = "08:00-12:00" if i % 4 == 0 else ""
        dias = "seg,ter,sab" if i % 2 == 0 else ""
        grupos = "loja1,loja2" if i % 5 == 0 else ""
        agenda.append(";".join([nome, periodo, horas, dias, grupos]))
    with open(os.path.join(pasta_csv, "CampanhaArquivos.csv"), "w", encoding="utf-8") as f:
        f.write("\n".join(arquivos) + "\n")
    with open(os.path.join(pasta_csv, "CampanhaAgendamento.csv"), "w", encoding="utf-8") as f:
        f.write("\n".join(agenda) + "\n")


def comando(executavel, pasta_programa, local_app_data, *argumentos):
    """A command line run of the program (no display needed); fails on a non-zero exit."""
    env = dict(os.environ, LOCALAPPDATA=local_app_data, HOME=pasta_programa, ASAN_OPTIONS="detect_leaks=0")
    env.pop("DISPLAY", None)
    r = subprocess.run([executavel, *argumentos], cwd=pasta_programa, env=env, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, timeout=600)
    if r.returncode != 0:
        raise RuntimeError(f"{argumentos}: {r.stderr.decode(errors='replace')}")
    return r.stdout.decode(errors="replace")


def preparar_programa(pasta_build, destino, campanhas=0):
    """A program folder with the sample folder as data folder, its packages built (so the
    server may start) and the server set to start with the window."""
    copiar_programa(os.path.join(pasta_build, "Exemplo"), destino)
    local = os.path.join(destino, "local")
    os.makedirs(local, exist_ok=True)
    executavel = os.path.join(pasta_build, "Lumivox")
    comando(executavel, destino, local, "pasta-dados", "Exemplo")
    if campanhas:
        escrever_campanhas(os.path.join(destino, "Exemplo", "csv"), campanhas)
    comando(executavel, destino, local, "atualizar")
    comando(executavel, destino, local, "ligar-servidor-ao-iniciar", "sim")
    return executavel, local


def porta_livre():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def consultar_status(porta, nome, loja, mac, firmware="1.2.3"):
    """One status poll as a terminal sends it, with its identification headers."""
    pedido = (f"GET /update/status HTTP/1.1\r\nHost: x\r\nConnection: close\r\nnome: {nome}\r\n"
              f"nomeloja: {loja}\r\nmac: {mac}\r\nversaofirmware: {firmware}\r\n\r\n").encode()
    with socket.create_connection(("127.0.0.1", porta), timeout=30) as conexao:
        conexao.sendall(pedido)
        resposta = b""
        while True:
            dados = conexao.recv(65536)
            if not dados:
                break
            resposta += dados
    if not resposta.startswith(b"HTTP/1.1 200"):
        raise RuntimeError(resposta[:200])


def terminal(i, lojas=12):
    return f"Caixa {i}", f"Loja {i % lojas}", f"02:00:00:00:{i // 256:02x}:{i % 256:02x}"
