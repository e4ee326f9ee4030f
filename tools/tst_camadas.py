#!/usr/bin/env python3
"""The layer check on small trees: what it must refuse and what it must let through."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import camadas  # noqa: E402

CAMADAS = [["base"], ["db"], ["pacote"], ["pacote/csv"], ["."]]


def arvore(raiz, arquivos):
    for caminho, texto in arquivos.items():
        completo = os.path.join(raiz, caminho)
        os.makedirs(os.path.dirname(completo), exist_ok=True)
        with open(completo, "w", encoding="utf-8") as f:
            f.write(texto)


class TesteCamadas(unittest.TestCase):
    def verificar(self, arquivos, ordem=CAMADAS):
        with tempfile.TemporaryDirectory() as raiz:
            arvore(raiz, arquivos)
            return camadas.verificar(raiz, ordem)

    def test_casos(self):
        casos = [
            ("down and sideways pass", {"db/a.cpp": '#include "base/b.h"\n#include "db/c.h"\n#include <QString>\n',
                                        "base/b.h": "", "db/c.h": ""}, []),
            ("upward", {"base/b.cpp": '#include "db/a.h"\n', "db/a.h": ""}, ["camada 2 (db) acima da 1 (base)"]),
            ("subfolder is its own layer", {"pacote/a.cpp": '#include "pacote/csv/b.h"\n', "pacote/csv/b.h": ""},
             ["camada 4 (pacote/csv) acima da 3 (pacote)"]),
            ("relative include resolved beside the file", {"base/x.cpp": '#include "../db/a.h"\n', "db/a.h": ""},
             ["acima"]),
            ("folder without layer", {"outra/a.h": ""}, ["'outra' não tem camada"]),
            ("file cycle in one folder", {"db/a.h": '#include "db/b.h"\n', "db/b.cpp": '#include "db/a.h"\n',
                                          "db/b.h": ""}, ["ciclo entre arquivos: db/a <-> db/b"]),
            ("folder cycle on one layer", {"m/a.h": '#include "n/b.h"\n', "n/b.h": '#include "m/c.h"\n', "m/c.h": ""},
             ["ciclo entre pastas: m <-> n"]),
        ]
        for nome, arquivos, esperados in casos:
            with self.subTest(nome):
                erros = self.verificar(arquivos, [["m", "n"]] if nome.startswith("folder cycle") else CAMADAS)
                if not esperados:
                    self.assertEqual(erros, [])
                for esperado in esperados:
                    self.assertTrue(any(esperado in e for e in erros), f"{esperado!r} not in {erros}")


if __name__ == "__main__":
    unittest.main()
