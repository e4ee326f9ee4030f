#!/usr/bin/python3
"""The real program driven by the keyboard alone (key events through XTEST, never a click):
each screen by its shortcut, a campaign renamed, a period added through the calendar, the
campaigns saved, the schedule preview opened and closed, a terminal forgotten. Each step is
checked through the campaign files or the accessibility tree (which also tells where the focus
is; the test reads it, never acts through it).

Usage: tst_tecladoProcesso.py BUILD_DIR
"""
import datetime
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from casoJanela import CasoJanela, executar_testes  # noqa: E402
from sessaoGrafica import esperar  # noqa: E402

TILES = ["Campanha Marketing", "Relatório Satisfação", "Terminais", "Atualização KVNs", "Configurações"]


class TstTecladoProcesso(CasoJanela):
    TAMANHO = (1280, 800)
    CAMPANHAS = 3
    LOJAS = 2

    # --- keyboard, read back through the focus events --------------------------------------
    def tecla(self, tecla):
        antes = self.foco.contador
        self.sessao.teclas(tecla)
        return antes

    def tabular_ate(self, condicao, voltar=False, limite=120):
        for _ in range(limite):
            if self.foco.atual is not None and condicao(self.foco.nome() or ""):
                return self.foco.nome()
            antes = self.tecla("shift+Tab" if voltar else "Tab")
            self.foco.esperar_mudanca(antes)
        self.fail(f"Tab não chegou ao controle (último: {self.foco.nome()})")

    def csv(self, nome):
        with open(os.path.join(self.pasta, "Exemplo", "csv", nome), encoding="utf-8") as f:
            return f.read()

    def test_tudo_pelo_teclado(self):
        import arvoreAcessivel as arvore
        self.foco = arvore.Foco()
        janela_x = self.sessao.janela("Lumivox")
        app = arvore.aplicacao(self.processo.pid)
        principal = arvore.janela(app, "Lumivox")
        for i in range(4):
            esperar(lambda: self.consultar(i), 60, 0.5, "o servidor da janela")

        # Each screen by its shortcut: its tile becomes the selected page tab.
        for numero, tile in enumerate(TILES, 1):
            antes = self.tecla(f"ctrl+{numero}")
            esperar(lambda: arvore.selecionado(arvore.esperar_controle(principal, tile)), 30, 0.2,
                    f"a tela {tile}")
            # The focus lands on the screen's first control.
            self.foco.esperar_mudanca(antes)
            self.foco.esperar_foco(lambda n: n not in TILES, mensagem=f"um controle da tela {tile}")

        # Rename the first campaign.
        self.tecla("ctrl+1")
        self.foco.esperar_foco(lambda n: n == "Adicionar Campanha")
        self.tabular_ate(lambda n: n == "Editar nome da campanha")
        self.foco.esperar_mudanca(self.tecla("space"))  # the dialog's field takes the focus
        self.sessao.teclas("ctrl+a")
        self.sessao.digitar("Promocao")
        self.sessao.teclas("Return")
        arvore.esperar_controle(principal, "Promocao", 30)
        # The keyboard is back in the window, on the button that opened the dialog.
        self.sessao.devolver_foco(janela_x)
        self.foco.esperar_foco(lambda n: n == "Editar nome da campanha")

        # A period through the calendar: Enter picks today, three days on Space ends it, Tab
        # reaches "OK".
        self.tabular_ate(lambda n: n.startswith("Adicionar nova regra por período"))
        self.foco.esperar_mudanca(self.tecla("space"))
        for tecla in ("Return", "Right", "Right", "Right", "space"):
            self.sessao.teclas(tecla)
        self.foco.esperar_mudanca(self.tecla("Tab"))
        self.assertEqual(self.foco.nome(), "Cancelar")
        self.foco.esperar_mudanca(self.tecla("Tab"))
        self.assertEqual(self.foco.nome(), "OK")
        self.sessao.teclas("space")
        hoje = datetime.date.today()
        periodo = f"{hoje:%d/%m/%Y} - {hoje + datetime.timedelta(days=3):%d/%m/%Y}"
        arvore.esperar_controle(principal, f"Remover '{periodo}'", 30)
        self.sessao.devolver_foco(janela_x)
        self.foco.esperar_foco(lambda n: n.startswith("Adicionar nova regra por período"))

        # Save: back up to the button, which the keyboard leaves once it is disabled.
        self.tabular_ate(lambda n: n == "Salvar", voltar=True)
        self.sessao.teclas("space")
        linha = f"Promocao;{periodo.replace(' - ', '-')}"
        esperar(lambda: linha in self.csv("CampanhaAgendamento.csv"), 30, 0.2, "as campanhas salvas")
        self.assertIn("Promocao;", self.csv("CampanhaArquivos.csv"))

        # The preview opens and Escape closes it.
        self.tabular_ate(lambda n: n == "Pré-visualizar")
        self.sessao.teclas("space")
        previa = arvore.janela(app, "Pré-visualizar campanhas")
        self.assertTrue(arvore.achar(previa, "Situação das campanhas"))
        self.sessao.teclas("Escape")
        esperar(lambda: not previa.getState().contains(arvore.pyatspi.STATE_SHOWING)
                if self._ainda_existe(previa) else True, 30, 0.2, "a prévia fechada")
        self.sessao.devolver_foco(janela_x)
        self.foco.esperar_foco(lambda n: n == "Pré-visualizar")

        # Forget a terminal: the dialog's focus starts on "Cancelar"; Tab, then Space confirms.
        self.foco.esperar_mudanca(self.tecla("ctrl+3"))
        nome = self.tabular_ate(lambda n: n.startswith("Esquecer Caixa"))
        self.foco.esperar_mudanca(self.tecla("space"))
        self.assertEqual(self.foco.nome(), "Cancelar")
        self.foco.esperar_mudanca(self.tecla("Tab"))
        self.assertEqual(self.foco.nome(), "Esquecer")
        self.sessao.teclas("space")
        esperar(lambda: arvore.achar(principal, nome) is None, 30, 0.3, "o terminal esquecido")

        self.sessao.fechar(janela_x)
        self.assertEqual(self.processo.wait(120), 0)
        self.assert_sem_relatorio_de_falha()

    @staticmethod
    def _ainda_existe(no):
        try:
            no.getState()
            return True
        except Exception:  # the window's object is gone with it
            return False


if __name__ == "__main__":
    executar_testes()
