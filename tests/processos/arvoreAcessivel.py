"""What a screen reader finds in the running program: its windows and controls as the AT-SPI
tree gives them. Import only after SessaoGrafica.iniciar(acessibilidade=True): pyatspi connects
to the session bus at import."""
import time

import pyatspi
from gi.repository import GLib

from sessaoGrafica import esperar

JANELAS = {pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW, pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT}
# Controls a user acts on: each needs a name a screen reader can speak.
DE_ACAO = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
           pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_COMBO_BOX,
           pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_SLIDER, pyatspi.ROLE_LINK, pyatspi.ROLE_MENU_ITEM,
           pyatspi.ROLE_CALENDAR, pyatspi.ROLE_DATE_EDITOR}
# Controls that are interactive when they take the focus (a read-only table may not).
DE_FOCO = {pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_TABLE,
           pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_ITEM}


def aplicacao(pid, limite=120):
    def procurar():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except GLib.GError:
                continue
        return None
    return esperar(procurar, limite, 0.5, "o programa no barramento de acessibilidade")


def janelas(app):
    """The application's top-level windows (its direct children, whatever role Qt gives them)."""
    saida = []
    for i in range(app.childCount):
        filho = app.getChildAtIndex(i)
        if filho is not None:
            saida.append(filho)
    return saida


def janela(app, nome, limite=60):
    def procurar():
        for j in janelas(app):
            if j.name == nome and j.getState().contains(pyatspi.STATE_SHOWING):
                return j
        return None
    return esperar(procurar, limite, 0.2, f"a janela '{nome}'")


def percorrer(no):
    """The node and its showing descendants, depth first."""
    pilha = [no]
    while pilha:
        atual = pilha.pop()
        try:
            estados = atual.getState()
            if atual is not no and not estados.contains(pyatspi.STATE_SHOWING):
                continue
            yield atual, atual.getRole(), estados
            filhos = [atual.getChildAtIndex(i) for i in range(atual.childCount)]
        except GLib.GError:
            continue  # gone meanwhile
        pilha.extend(f for f in reversed(filhos) if f is not None)


def interativo(papel, estados):
    return papel in DE_ACAO or (papel in DE_FOCO and estados.contains(pyatspi.STATE_FOCUSABLE))


def descrever(no, papel):
    caminho = []
    pai = no.parent
    while pai is not None and len(caminho) < 4:
        if pai.name:
            caminho.append(pai.name)
        if pai.getRole() in JANELAS:
            break
        pai = pai.parent
    onde = " < ".join(caminho)
    try:
        dica = no.description
    except GLib.GError:
        dica = ""
    return f"{no.getRoleName()} sem nome (descrição: '{dica}') em {onde}"


def examinar(raiz):
    """(named, unnamed descriptions) of the interactive controls under raiz."""
    nomeados, sem_nome = 0, []
    for no, papel, estados in percorrer(raiz):
        if not interativo(papel, estados):
            continue
        if no.name.strip():
            nomeados += 1
        else:
            sem_nome.append(descrever(no, papel))
    return nomeados, sem_nome


def achar(raiz, nome, papeis=None):
    for no, papel, _ in percorrer(raiz):
        if no.name == nome and (papeis is None or papel in papeis):
            return no
    return None


def esperar_controle(raiz, nome, limite=60, papeis=None):
    return esperar(lambda: achar(raiz, nome, papeis), limite, 0.3, f"o controle '{nome}'")


def pressionar(no):
    acao = no.queryAction()
    for i in range(acao.nActions):
        if acao.getName(i).lower() in ("press", "click", "activate"):
            acao.doAction(i)
            return
    raise AssertionError(f"'{no.name}' não tem ação de pressionar")


def selecionado(no):
    return no.getState().contains(pyatspi.STATE_SELECTED)


def marcado(no):
    return no.getState().contains(pyatspi.STATE_CHECKED)


class Foco:
    """Follows which control holds the focus, from the program's focus events."""

    def __init__(self):
        self.atual = None
        self.contador = 0
        pyatspi.Registry.registerEventListener(self._evento, "object:state-changed:focused")

    def _evento(self, evento):
        if evento.detail1:
            self.atual = evento.source
            self.contador += 1

    def bombear(self, segundos=0.05):
        contexto = GLib.MainContext.default()
        fim = time.monotonic() + segundos
        while time.monotonic() < fim:
            while contexto.iteration(False):
                pass
            time.sleep(0.01)

    def esperar_mudanca(self, antes, limite=10):
        fim = time.monotonic() + limite
        while time.monotonic() < fim:
            self.bombear(0.05)
            if self.contador != antes:
                return self.atual
        raise TimeoutError("o foco não mudou")

    def esperar_foco(self, condicao, limite=10, mensagem="o controle esperado"):
        """Until the control holding the focus satisfies condicao(name): a change of screen may
        pass the focus through another control first."""
        fim = time.monotonic() + limite
        while time.monotonic() < fim:
            self.bombear(0.05)
            nome = self.nome()
            if nome is not None and condicao(nome):
                return nome
        raise TimeoutError(f"o foco não chegou a {mensagem} (está em '{self.nome()}')")

    def nome(self):
        try:
            return self.atual.name if self.atual is not None else None
        except GLib.GError:
            return None
