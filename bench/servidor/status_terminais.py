"""N status polls on one keep-alive connection, as 200 distinct terminals with their headers."""
import socket
import sys

porta, n = int(sys.argv[1]), int(sys.argv[2])
conexao = socket.create_connection(("127.0.0.1", porta))
resto = b""
for k in range(n):
    i = k % 200
    cabecalhos = (f"nome: Caixa {i}\r\nnomeloja: Loja {i % 5}\r\n"
                  f"mac: 02:00:00:00:{i // 256:02x}:{i % 256:02x}\r\nversaofirmware: 1.2.3\r\n")
    conexao.sendall(f"GET /update/status HTTP/1.1\r\nHost: x\r\n{cabecalhos}\r\n".encode())
    while True:
        fim = resto.find(b"\r\n\r\n")
        if fim >= 0:
            tamanho = 0
            for linha in resto[:fim].decode("latin-1").split("\r\n")[1:]:
                nome, _, valor = linha.partition(":")
                if nome.strip().lower() == "content-length":
                    tamanho = int(valor)
            if len(resto) >= fim + 4 + tamanho:
                resto = resto[fim + 4 + tamanho:]
                break
        dados = conexao.recv(65536)
        if not dados:
            sys.exit("conexão fechada pelo servidor")
        resto += dados
