"""What the tests of the real window share: a program folder of its own (the sample folder with
its packages built), a private graphical session with the accessibility bus, the window started
with its server on a free port, the terminals' polls to it, and the main of a test file.

A test file sets the class attributes, may add to the program folder in `preparar`, and ends
with `executar_testes()`.
"""
import os
import sys
import tempfile
import unittest
import warnings

from sessaoGrafica import SessaoGrafica, consultar_status, parar, porta_livre, preparar_programa, terminal


class CasoJanela(unittest.TestCase):
    BUILD = None  # the build folder, from the command line
    TAMANHO = (1280, 800)
    CAMPANHAS = 0
    LOJAS = 12  # the terminals of `consultar` spread over this many shops

    def preparar(self):
        """Before the window starts: more for the program folder (self.pasta)."""

    def setUp(self):
        self.pasta = tempfile.mkdtemp(prefix=f"lumivox-{type(self).__name__}-")
        self.executavel, self.local = preparar_programa(self.BUILD, self.pasta, campanhas=self.CAMPANHAS)
        self.preparar()
        self.sessao = SessaoGrafica(*self.TAMANHO).iniciar(acessibilidade=True)
        self.porta = porta_livre()
        self.processo = self.sessao.lumivox(self.executavel, self.pasta, self.local,
                                            extras={"LUMIVOX_PORTA_SERVIDOR": str(self.porta)})

    def tearDown(self):
        parar(self.processo)
        self.sessao.encerrar()

    def consultar(self, i):
        """Terminal i's status poll to the window's server; False while it does not answer."""
        try:
            consultar_status(self.porta, *terminal(i, lojas=self.LOJAS))
            return True
        except OSError:
            return False

    def assert_sem_relatorio_de_falha(self):
        erro = SessaoGrafica.erro_de(self.processo)
        self.assertTrue(SessaoGrafica.sem_relatorio_de_falha(erro), erro.decode(errors="replace"))


def executar_testes():
    """Usage: the test file with BUILD_DIR first (further arguments are the file's own)."""
    # pyatspi's own deprecated calls, not ours.
    warnings.filterwarnings("ignore", category=DeprecationWarning)
    warnings.filterwarnings("ignore", category=ImportWarning)
    CasoJanela.BUILD = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0], "-v"])
