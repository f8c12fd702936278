// Grids over the data-access layer on real database files: the view's current row and the data
// set's follow each other, column widths hold, and the model's callbacks from a view run inside
// the boundary.
#include "platform/boundary/HandlerBoundary.h"
#include "store/dataaccess/DataSetModel.h"
#include "store/dataaccess/DataSource.h"
#include "store/dataaccess/Query.h"
#include "store/datawidgets/GridView.h"
#include "support/DownloadTable.h"

#include <QScopeGuard>
#include <QTableView>
#include <QtTest>

using DataAccess::DataSetModel;
using DataAccess::DataSource;
using DataAccess::Query;

class TestGridView : public QObject {
    Q_OBJECT
private slots:
    void modelFollowsCurrentRowBothWays();
    void modelCallbacksRaiseIntoTheBoundary_data();
    void modelCallbacksRaiseIntoTheBoundary();
};

void TestGridView::modelFollowsCurrentRowBothWays()
{
    Db db;
    for (const char *u : {"a", "b", "c"})
        db.AddDownload(QLatin1String(u));
    DataSource source;
    source.SetDataSet(&db.downloads);
    DataSetModel model(&source);
    model.AddColumn(QStringLiteral("DownLoad"), QStringLiteral("No."), 40);
    model.AddColumn(QStringLiteral("dovraid"), QStringLiteral("Plant ID"), 90);
    QTableView view;
    AttachView(&model, &view);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Plant ID"));
    QCOMPARE(view.columnWidth(1), 90);
    QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("b"));
    QCOMPARE(view.currentIndex().row(), 2);  // the posted row is current

    view.setCurrentIndex(model.index(0, 1));
    QCOMPARE(db.downloads.RecNo(), 0);
    db.downloads.Last();
    QCOMPARE(view.currentIndex().row(), 2);

    db.AddDownload(QStringLiteral("d"));
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(view.currentIndex().row(), 3);
    db.downloads.Close();
    QCOMPARE(model.rowCount(), 0);
    db.downloads.Open();
    QCOMPARE(model.rowCount(), 4);
    source.SetEnabled(false);
    QCOMPARE(model.rowCount(), 0);
}

void TestGridView::modelCallbacksRaiseIntoTheBoundary_data()
{
    QTest::addColumn<bool>("selectRow");
    QTest::newRow("view paints the failing row") << false;
    QTest::newRow("view selects the failing row") << true;
}

void TestGridView::modelCallbacksRaiseIntoTheBoundary()
{
    QFETCH(bool, selectRow);
    const QString file = DatabaseFixture::MakeDatabase(DatabaseFixture::TempDir() + QStringLiteral("/b.mdb"));
    DatabaseFixture::Fill(file, 1, 5000);
    Db db(file);
    Query q(&db.connection);
    // Rows after 3000 overflow when the engine computes them, so reading one raises.
    q.SQL().Add(QStringLiteral("select rowid, case when rowid > 3000 then abs(-9223372036854775807 - 1) "
                               "else rowid end as x from EventTable"));
    q.Open();
    QStringList caught;
    SetExceptionSink([&caught](const std::exception &e) { caught << QString::fromUtf8(e.what()); });
    const auto unset = qScopeGuard([] { SetExceptionSink(nullptr); });
    DataSource source;
    source.SetDataSet(&q);
    DataSetModel model(&source);
    QTableView view;
    view.resize(300, 200);
    AttachView(&model, &view);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(model.rowCount(), 5000);
    QVERIFY2(caught.isEmpty(), qPrintable(caught.join(u'|')));

    const QModelIndex failing = model.index(4000, 1);
    view.scrollTo(failing);
    if (selectRow)
        view.setCurrentIndex(failing);  // the model moves the query there
    else
        view.grab();                    // the view reads the rows it paints
    QCOMPARE(caught.size(), 1);
    QVERIFY2(caught[0].contains(QLatin1String("overflow")), qPrintable(caught[0]));
    // The failed query closed itself; the view shows it empty and goes on working.
    QVERIFY(!q.Active());
    QCOMPARE(model.rowCount(), 0);
    view.grab();
    QCOMPARE(caught.size(), 1);
}

QTEST_MAIN(TestGridView)
#include "tst_gridview.moc"
