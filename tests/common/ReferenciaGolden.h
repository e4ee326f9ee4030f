#pragma once

#include <QString>
#include <QTest>

// What must stay byte for byte (files the terminals read, package entry lists) is compared
// whole with a copy kept in the test's folder, tests/<area>/golden/<case>/, so that a change
// shows as a diff. LUMIVOX_GRAVAR_GOLDEN=1 records what was produced as the new copy instead:
// for a change made on purpose, read in the repository's diff before it is committed.

// Compares a produced file or folder with its copy; on a difference answers false and the
// unified diff (golden first) in `diferenca`.
bool igualAoGolden(const QString &produzido, const QString &golden, QString *diferenca);

// `caso`: the path below tests/<area>/golden/ of the test that uses it.
#define COMPARAR_COM_GOLDEN(produzido, caso)                                                                 \
    do {                                                                                                     \
        QString diferenca_;                                                                                  \
        QVERIFY2(igualAoGolden((produzido), QStringLiteral(QT_TESTCASE_SOURCEDIR "/golden/") + (caso),       \
                               &diferenca_),                                                                 \
                 qPrintable(diferenca_));                                                                    \
    } while (false)
