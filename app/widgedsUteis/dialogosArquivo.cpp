/*
 * Makes Qt's file dialogs show sizes and dates in Brazilian Portuguese. An event filter on the
 * application catches each QFileDialog twice: on Polish it slips a formatting proxy over the file
 * model, and on Show it widens the date column. Neither step needs the code that opens the dialog
 * to take part.
 */
#include "widgedsUteis/dialogosArquivo.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>

#include <algorithm>

namespace {

// Column numbers of QFileSystemModel, which the identity proxy leaves unchanged.
constexpr int kColunaTamanho = 1;
constexpr int kColunaData = 3;

// The dialog's file model with the size and date columns written as pt_BR writes them.
class ModeloArquivosPtBr : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &indice, int papel) const override
    {
        auto *arquivos = qobject_cast<QFileSystemModel *>(sourceModel());
        if (papel == Qt::DisplayRole && arquivos &&
            (indice.column() == kColunaTamanho || indice.column() == kColunaData)) {
            // The file model answers only for its own indexes, not the proxy's.
            const QModelIndex origem = mapToSource(indice);
            const QLocale ptBR(QLocale::Portuguese, QLocale::Brazil);
            if (indice.column() == kColunaData)
                return ptBR.toString(arquivos->lastModified(origem), QLocale::ShortFormat);
            // Folders fall through to the text the model gives.
            if (!arquivos->isDir(origem))
                return ptBR.formattedDataSize(arquivos->size(origem));
        }
        return QIdentityProxyModel::data(indice, papel);
    }
};

class AdaptadorDialogos : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (evento->type() == QEvent::Polish) {
            auto *dialogo = qobject_cast<QFileDialog *>(objeto);
            // A dialog that already has a proxy keeps it, and a second Polish adds none. The
            // dialog owns the new one as its parent.
            if (dialogo && !dialogo->proxyModel())
                dialogo->setProxyModel(new ModeloArquivosPtBr(dialogo));
        } else if (evento->type() == QEvent::Show) {
            if (auto *dialogo = qobject_cast<QFileDialog *>(objeto))
                alargarColunaData(dialogo);
        }
        return false;
    }

private:
    static void alargarColunaData(QFileDialog *dialogo)
    {
        // Found by the name Qt gives the detail view in its own dialog; without such a view
        // nothing is widened.
        auto *arvore = dialogo->findChild<QTreeView *>(QStringLiteral("treeView"));
        if (!arvore)
            return;
        QHeaderView *cabecalho = arvore->header();
        const QLocale ptBR(QLocale::Portuguese, QLocale::Brazil);
        // A sample with two-digit day, month, hour and minute, so that shorter dates fit as well.
        const QString exemplo =
            ptBR.toString(QDateTime(QDate(2000, 12, 30), QTime(23, 59)), QLocale::ShortFormat);
        const int largura = std::max(cabecalho->sectionSizeHint(kColunaData),
                                     arvore->fontMetrics().horizontalAdvance(exemplo) + 24);
        // Only widens: a column already broad enough keeps its width.
        if (cabecalho->sectionSize(kColunaData) < largura)
            cabecalho->resizeSection(kColunaData, largura);
    }
};

} // namespace

void adaptarDialogosDeArquivo()
{
    static AdaptadorDialogos *adaptador = nullptr;
    // Later calls do nothing, so there is a single filter.
    if (adaptador)
        return;
    adaptador = new AdaptadorDialogos(qApp);
    qApp->installEventFilter(adaptador);
}
