#!/usr/bin/python3
"""What a screen reader finds on each screen of the real program: it lists the accessibility tree
(AT-SPI, over a D-Bus session and an accessibility bus started here) of every screen, of the
schedule preview and of the dialogs they open, and fails on an interactive control without a
name or a window without a title. The controls that draw their state themselves (the tiles, the
switch, the firmware selector) are checked for the role and state a screen reader announces.

Usage: tst_arvoreAcessivel.py BUILD_DIR [--relatorio]
  --relatorio: print the counts per screen and do not fail (to compare two builds).
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from casoJanela import CasoJanela, executar_testes  # noqa: E402
from sessaoGrafica import comando, esperar  # noqa: E402

RELATORIO = False
TERMINAIS = 12

# The screens by their tile, and a control that tells the screen is there.
TELAS = [("Configurações", "Selecionar Pasta"),
         ("Campanha Marketing", "Adicionar Campanha"),
         ("Relatório Satisfação", "Filtrar Período"),
         ("Terminais", "Esquecer"),
         ("Atualização KVNs", "Escolher arquivo de atualização")]


class TstArvoreAcessivel(CasoJanela):
    TAMANHO = (1366, 768)
    CAMPANHAS = int(os.environ.get("LUMIVOX_CAMPANHAS", "30"))
    LOJAS = 3

    def preparar(self):
        # Two firmware files, so that the firmware screen has its rows.
        for versao in ("1.2.3", "1.3.0"):
            arquivo = os.path.join(self.pasta, f"KVN42_{versao}.sig")
            with open(arquivo, "wb") as f:
                f.write(versao.encode())
            comando(self.executavel, self.pasta, self.local, "firmware", "adicionar", arquivo)

    def examinar(self, rotulo, raiz, achados):
        import arvoreAcessivel as arvore
        nomeados, sem_nome = arvore.examinar(raiz)
        achados.append((rotulo, nomeados, sem_nome))

    def test_cada_tela_nomeia_seus_controles(self):
        import arvoreAcessivel as arvore
        janela_x = self.sessao.janela("Lumivox")
        self.sessao.xdotool("windowsize", str(janela_x), "1366", "768")
        app = arvore.aplicacao(self.processo.pid)
        principal = arvore.janela(app, "Lumivox")
        # Terminals of several shops talk to the window's server.
        for i in range(TERMINAIS):
            esperar(lambda: self.consultar(i), 60, 0.5, "o servidor da janela")

        achados, estados = [], []

        def estado(nome, papel, ligado, descricao):
            # Not the label that names it.
            no = arvore.achar(principal, nome, arvore.DE_ACAO)
            if no is None or no.getRole() != papel or arvore.marcado(no) != ligado:
                papel_lido = no.getRoleName() if no is not None else "ausente"
                estados.append(f"{nome}: esperado {descricao}, lido {papel_lido}"
                               f"{' marcado' if no is not None and arvore.marcado(no) else ''}")

        for tile, marca in TELAS:
            no_tile = arvore.esperar_controle(principal, tile)
            arvore.pressionar(no_tile)
            esperar(lambda: self._achar_comecando(principal, marca), 120, 0.3, f"a tela {tile}")
            # The tile of the screen shown is the selected page tab, and only it (read again: a
            # build that remade its tiles on each switch left the pressed one gone).
            no_tile = arvore.achar(principal, tile, arvore.DE_ACAO)
            if no_tile is None or no_tile.getRole() != arvore.pyatspi.ROLE_PAGE_TAB or not arvore.selecionado(no_tile):
                estados.append(f"{tile}: a aba da tela mostrada não está selecionada")
            outros = [nome for nome, _ in TELAS
                      if nome != tile and arvore.selecionado(arvore.achar(principal, nome, arvore.DE_ACAO))]
            if outros:
                estados.append(f"{tile}: outras abas selecionadas: {outros}")
            if tile == "Configurações":
                # The switch, on (the program folder was set to start the server).
                estado("Iniciar servidor ao ligar", arvore.pyatspi.ROLE_CHECK_BOX, True, "caixa marcada")
            if tile == "Atualização KVNs":
                # The firmware selectors are check boxes; none is in use yet.
                for versao in ("1.2.3", "1.3.0"):
                    estado(f"Usar a atualização da versão {versao}", arvore.pyatspi.ROLE_CHECK_BOX, False,
                           "caixa desmarcada")
            if tile == "Campanha Marketing":
                # Cards are built a few per turn once the screen shows; all of them count.
                esperar(lambda: arvore.achar(principal, f"Campanha{self.CAMPANHAS}"), 120, 0.5, "o último card")
            self.examinar(tile, principal, achados)
            if tile == "Campanha Marketing":
                arvore.pressionar(arvore.achar(principal, "Pré-visualizar"))
                previa = arvore.janela(app, "Pré-visualizar campanhas")
                self.examinar("Pré-visualizar campanhas", previa, achados)
                arvore.pressionar(arvore.achar(previa, "Fechar"))
            if tile == "Relatório Satisfação":
                arvore.pressionar(arvore.achar(principal, "Filtrar Período"))
                try:
                    calendario = esperar(lambda: self._dialogo(app), 20, 0.3, "o calendário do período")
                except TimeoutError:
                    # A popup is not in the window tree at all.
                    achados.append(("calendário do período", 0, ["janela ausente da árvore"]))
                    self.sessao.teclas("Escape")
                else:
                    self.examinar("calendário do período", calendario, achados)
                    arvore.pressionar(arvore.achar(calendario, "Cancelar"))
            if tile == "Configurações":
                arvore.pressionar(arvore.achar(principal, "Informações de Rede"))
                dialogo = esperar(lambda: self._dialogo(app), 60, 0.3, "o diálogo de rede")
                self.examinar("diálogo de rede", dialogo, achados)
                arvore.pressionar(arvore.achar(dialogo, "OK"))
                arvore.pressionar(arvore.achar(principal, "Verificar Registros"))
                arvore.esperar_controle(principal, "Voltar")
                self.examinar("log do servidor", principal, achados)
                arvore.pressionar(arvore.achar(principal, "Voltar"))

        sem_titulo = [j.getRoleName() for j in arvore.janelas(app) if not j.name.strip()]
        print("\ncontroles interativos com nome / sem nome, por tela:")
        for rotulo, nomeados, sem_nome in achados:
            print(f"  {rotulo:28} {nomeados:5} / {len(sem_nome)}")
        if RELATORIO:
            return
        falhas = [f"{rotulo}: {d}" for rotulo, _, sem_nome in achados for d in sem_nome]
        falhas += estados
        falhas += [f"janela sem título ({papel})" for papel in sem_titulo]
        self.assertEqual(falhas, [], "\n".join(falhas))
        self.assert_sem_relatorio_de_falha()

    @staticmethod
    def _achar_comecando(raiz, inicio):
        import arvoreAcessivel as arvore
        for no, _, _ in arvore.percorrer(raiz):
            if no.name.startswith(inicio):
                return no
        return None

    def _dialogo(self, app):
        import arvoreAcessivel as arvore
        for j in arvore.janelas(app):
            if j.name != "Lumivox" and j.getState().contains(arvore.pyatspi.STATE_SHOWING):
                return j
        return None


if __name__ == "__main__":
    RELATORIO = "--relatorio" in sys.argv
    executar_testes()
