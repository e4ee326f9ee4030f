// Times the count behind both satisfaction reports in-process (what the screen runs on its
// worker), without the start-up of a command.
// Usage: bench_contagem DB yyyy-MM-dd yyyy-MM-dd RUNS   Prints "contagem <median> ms, <votes> votos".
#include "satisfacao/RelatoriosSatisfacao.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        QTextStream(stderr) << "Uso: bench_contagem BANCO yyyy-MM-dd yyyy-MM-dd VEZES\n";
        return 1;
    }
    const QDateTime de(QDate::fromString(args[2], Qt::ISODate), QTime(0, 0, 0));
    const QDateTime ate(QDate::fromString(args[3], Qt::ISODate), QTime(23, 59, 59));
    const int vezes = std::max(1, args[4].toInt());
    std::vector<double> tempos;
    int votos = 0;
    for (int i = 0; i <= vezes; ++i) { // the first run only warms the page cache
        QElapsedTimer relogio;
        relogio.start();
        const auto relatorios = calcularRelatoriosSatisfacao(de, ate, nullptr, args[1]);
        const double ms = relogio.nsecsElapsed() / 1e6;
        votos = relatorios->dia.getTotal();
        if (i > 0)
            tempos.push_back(ms);
    }
    std::sort(tempos.begin(), tempos.end());
    QTextStream(stdout) << "contagem " << QString::number(tempos[tempos.size() / 2], 'f', 1) << " ms, "
                        << votos << " votos\n";
    return 0;
}
