/*
 * Checks the message-box functions of Dialogs against real boxes and against the scripted and
 * absent presenters. Each test that shows a real box first calls pressEnterOnNextBox. Its
 * zero-delay timer fires inside the box's own modal loop, copies the title, text, icon, sorted
 * buttons, default, width and frame centre into a fresh Seen, and presses Return, so the blocking
 * call returns the default button's result and the test then reads m_seen. initTestCase sets the
 * application name and installs the real boxes once for all tests. CentredOver is tested as a
 * plain function, and the last test removes the presenter and reinstalls it on leaving.
 */
#include "platform/Dialogs.h"
#include "platform/dialogs/MessageBoxes.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <QtTest>

// What the production box looked like when it came up.
struct Seen {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QMessageBox::StandardButton> buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // Zero until a box is seen, so a box that never showed fails the width checks.
    int width = 0;
    QPoint centre;   // of the box's frame
};

class TestDialogs : public QObject {
    Q_OBJECT

    // Looks at the box once it is shown and presses Enter on it.
    void pressEnterOnNextBox()
    {
        // Shared, so the timer's lambda and the test both own the record; the lambda runs after
        // this function has returned.
        auto seen = std::make_shared<Seen>();
        // A zero-delay timer fires on the first turn of an event loop, which is the modal loop the
        // box runs, so the box is already shown.
        QTimer::singleShot(0, [seen] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // With no message box modal, nothing is recorded and Seen keeps its defaults.
            if (!box)
                return;
            seen->title = box->windowTitle();
            seen->text = box->text();
            seen->icon = box->icon();
            seen->width = box->width();
            seen->centre = box->frameGeometry().center();
            for (QAbstractButton *b : box->buttons())
                seen->buttons.append(box->standardButton(b));
            // Sorted, so comparisons do not depend on the order the box lays out its buttons.
            std::sort(seen->buttons.begin(), seen->buttons.end());
            // A box without a default leaves NoButton.
            if (box->defaultButton())
                seen->defaultButton = box->standardButton(box->defaultButton());
            // Return presses the box's default button and ends its loop.
            QTest::keyClick(box, Qt::Key_Return);
        });
        // Replaced on each call, so a test reads only the latest box.
        m_seen = seen;
    }
    std::shared_ptr<Seen> m_seen;

private slots:
    void initTestCase()
    {
        // The title ShowMessage is expected to carry.
        QCoreApplication::setApplicationName(QStringLiteral("qzHalverinLogUSB"));
        // Real boxes serve every test until one removes the presenter.
        Dialogs::InstallMessageBoxes();
    }

    void messageDlgShowsKindTitleButtonsAndDefault_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<unsigned>("buttons");
        QTest::addColumn<unsigned>("defaultButton");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("expected");
        // With only OK shown, Return answers mrOk.
        QTest::newRow("warning OK") << int(MsgDlgType::Warning) << unsigned(mbOK) << 0u << "Warning"
                                    << int(QMessageBox::Warning) << int(mrOk);
        QTest::newRow("error OK") << int(MsgDlgType::Error) << unsigned(mbOK) << 0u << "Error"
                                  << int(QMessageBox::Critical) << int(mrOk);
        QTest::newRow("information OK") << int(MsgDlgType::Information) << unsigned(mbOK) << 0u
                                        << "Information" << int(QMessageBox::Information) << int(mrOk);
        // No is given as the default, so Return answers mrNo.
        QTest::newRow("confirm yes/no, No default") << int(MsgDlgType::Confirmation) << unsigned(mbYesNo)
                                                    << unsigned(mbNo) << "Confirm"
                                                    << int(QMessageBox::Question) << int(mrNo);
        QTest::newRow("warning OK/Cancel, Cancel default") << int(MsgDlgType::Warning) << unsigned(mbOKCancel)
                                                           << unsigned(mbCancel) << "Warning"
                                                           << int(QMessageBox::Warning) << int(mrCancel);
        // With no default given, Return answers mrYes, the first button.
        QTest::newRow("confirm yes/no, no default given") << int(MsgDlgType::Confirmation)
                                                          << unsigned(mbYesNo) << 0u << "Confirm"
                                                          << int(QMessageBox::Question) << int(mrYes);
    }
    void messageDlgShowsKindTitleButtonsAndDefault()
    {
        QFETCH(int, type);
        QFETCH(unsigned, buttons);
        QFETCH(unsigned, defaultButton);
        QFETCH(QString, title);
        QFETCH(int, icon);
        QFETCH(int, expected);
        pressEnterOnNextBox();
        // Blocks in the box's loop until the armed timer presses Return.
        const int result = Dialogs::MessageDlg("Delete :- a.hvs", MsgDlgType(type), buttons, defaultButton);
        QCOMPARE(m_seen->title, title);
        QCOMPARE(m_seen->text, QStringLiteral("Delete :- a.hvs"));
        QCOMPARE(int(m_seen->icon), icon);
        // One button is shown per bit set in the mask, so mbYesNo shows two.
        QCOMPARE(m_seen->buttons.size(), qPopulationCount(buttons));
        QCOMPARE(result, expected);
    }

    void showMessageIsTitledWithTheApplication()
    {
        pressEnterOnNextBox();
        Dialogs::ShowMessage("Set Info.RegPath");
        QCOMPARE(m_seen->title, QStringLiteral("qzHalverinLogUSB"));
        QCOMPARE(m_seen->text, QStringLiteral("Set Info.RegPath"));
        // ShowMessage shows no icon.
        QCOMPARE(int(m_seen->icon), int(QMessageBox::NoIcon));
        QCOMPARE(m_seen->buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    }

    void applicationMessageBoxUsesCaptionAndFlags()
    {
        pressEnterOnNextBox();
        // The caption becomes the title and the exclamation flag becomes a warning icon.
        const int result = Dialogs::ApplicationMessageBox("Program already running", "Halverin Loader Data Logger",
                                                          MB_OK | MB_ICONEXCLAMATION);
        QCOMPARE(m_seen->title, QStringLiteral("Halverin Loader Data Logger"));
        QCOMPARE(int(m_seen->icon), int(QMessageBox::Warning));
        QCOMPARE(m_seen->buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
        QCOMPARE(result, int(mrOk));

        pressEnterOnNextBox();
        // Adding 0x100 makes No the default (checked next), so Return answers mrNo.
        QCOMPARE(Dialogs::ApplicationMessageBox("q", "c", MB_YESNO | MB_ICONQUESTION | 0x100), int(mrNo));
        QCOMPARE(m_seen->defaultButton, QMessageBox::No);
        QCOMPARE(int(m_seen->icon), int(QMessageBox::Question));
    }

    void boxIsWideEnoughForItsCaption_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        // An empty caption means MessageDlg is used, titled "Information".
        QTest::newRow("information over a short count") << QString() << QStringLiteral("3");
        QTest::newRow("long caption, short text") << QStringLiteral("Halverin Loader Data Logger - Unit Register")
                                                 << QStringLiteral("q");
        // Sixty wide letters make the text wider than the caption.
        QTest::newRow("text wider than the caption") << QStringLiteral("Cap") << QString(60, u'w');
        // The caption is wider than the screen, so the box can only be as wide as the screen.
        QTest::newRow("caption wider than the screen") << QString(400, u'W') << QStringLiteral("q");
    }
    void boxIsWideEnoughForItsCaption()
    {
        QFETCH(QString, caption);
        QFETCH(QString, text);
        pressEnterOnNextBox();
        if (caption.isEmpty())
            Dialogs::MessageDlg(text, MsgDlgType::Information, mbOK);
        else
            Dialogs::ApplicationMessageBox(text, caption, MB_OK | MB_ICONINFORMATION);
        const QString title = caption.isEmpty() ? QStringLiteral("Information") : caption;
        QCOMPARE(m_seen->title, title);
        // The screen's usable width caps how wide a box may be.
        const int screen = QGuiApplication::primaryScreen()->availableGeometry().width();
        // The width the title bar needs for this caption in the title-bar font. It must exceed the
        // room the title-bar buttons take, else the check below proves nothing.
        const int needed = Dialogs::CaptionWidth(title, QApplication::font("QMdiSubWindowTitleBar"));
        QVERIFY(needed > Dialogs::TitleBarButtonsWidth);
        // At least as wide as the caption needs, unless that is wider than the screen.
        QVERIFY2(m_seen->width >= qMin(needed, screen), qPrintable(QStringLiteral("%1 < %2").arg(m_seen->width).arg(needed)));
        QVERIFY2(m_seen->width <= screen, qPrintable(QString::number(m_seen->width)));
        // The text still sets the width where it is the wider one.
        QVERIFY(m_seen->width >= QFontMetrics(QApplication::font()).horizontalAdvance(text));
    }

    // A box opens centred over the window it belongs to: the modal dialog being run, else the
    // active window, else the one window shown. A window manager activates a window some time
    // after it is shown (and again after a box closes), so no window may be active when a
    // handler shows its box.
    void boxIsCentredOverItsWindow_data()
    {
        QTest::addColumn<bool>("modalDialog");
        QTest::addColumn<bool>("activeWindow");
        QTest::newRow("modal dialog, active") << true << true;
        QTest::newRow("modal dialog, no window active") << true << false;
        QTest::newRow("main window alone, not active") << false << false;
    }
    void boxIsCentredOverItsWindow()
    {
        QFETCH(bool, modalDialog);
        QFETCH(bool, activeWindow);
        // Both away from the screen's centre, where a box without an owner opens.
        QWidget mainWindow;
        // The main window fills the available area less 300 pixels on the right and bottom, so its
        // centre lies away from the screen's.
        mainWindow.setGeometry(QGuiApplication::primaryScreen()->availableGeometry().adjusted(0, 0, -300, -300));
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        QDialog dialog(&mainWindow);
        // The dialog lies 10 pixels right of the main window, so the two centres differ and the
        // check shows which one the box used.
        dialog.setGeometry(mainWindow.geometry().right() + 10, 20, 250, 150);
        QWidget *owner = modalDialog ? static_cast<QWidget *>(&dialog) : &mainWindow;
        const auto showBox = [&] {
            // Clearing the active window imitates a window manager that has not yet activated the
            // owner.
            QApplication::setActiveWindow(activeWindow ? owner : nullptr);
            pressEnterOnNextBox();
            Dialogs::MessageDlg(QStringLiteral("3 Event Records Deleted!"), MsgDlgType::Information, mbOK);
            // Ends the dialog's exec, so the modal case goes on to its checks.
            dialog.accept();
        };
        if (modalDialog) {
            // Posted so the box opens from inside the dialog's exec, making the dialog the modal
            // dialog being run.
            QTimer::singleShot(0, &dialog, showBox);
            dialog.exec();
        } else {
            showBox();
        }
        QCOMPARE(m_seen->text, QStringLiteral("3 Event Records Deleted!"));
        // The centres may differ by rounding, so up to 2 pixels are allowed.
        const QPoint offset = m_seen->centre - owner->frameGeometry().center();
        QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
    }

    // Where a box goes: centred over its owner's client area, and on the screen even where the
    // owner is partly off it.
    void centredOver_data()
    {
        QTest::addColumn<QRect>("owner");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("placed");
        const QSize box(200, 100);
        const QRect screen(0, 0, 1280, 1024);
        // 416 + (446 − 200) / 2 = 539 and 330 + (324 − 100) / 2 = 442: the box's centre meets the
        // owner's.
        QTest::newRow("over the owner") << QRect(416, 330, 446, 324) << box << screen << QRect(539, 442, 200, 100);
        // Centred, x would be 1200 + (300 − 200) / 2 = 1250; it is pulled back to 1280 − 200 =
        // 1080, so the box ends at the screen's right edge.
        QTest::newRow("owner past the right edge") << QRect(1200, 330, 300, 300) << box << screen
                                                   << QRect(1080, 430, 200, 100);
        // Centred, y would be −280 + (300 − 100) / 2 = −180; the box is moved down to the screen's
        // top.
        QTest::newRow("owner above the top") << QRect(100, -280, 300, 300) << box << screen << QRect(150, 0, 200, 100);
        // A box taller than the screen keeps its top on the screen's top.
        QTest::newRow("box taller than the screen") << QRect(100, 100, 300, 300) << QSize(200, 1200) << screen
                                                    << QRect(150, 0, 200, 1200);
        // With an empty screen rectangle no clamping is done, so the box may lie at negative
        // coordinates.
        QTest::newRow("no screen known") << QRect(-400, -400, 100, 100) << box << QRect() << QRect(-449, -399, 200, 100);
    }
    void centredOver()
    {
        QFETCH(QRect, owner);
        QFETCH(QSize, box);
        QFETCH(QRect, screen);
        QFETCH(QRect, placed);
        QCOMPARE(Dialogs::CentredOver(owner, box, screen), placed);
    }

    void scriptedResponderRecordsAndAnswers()
    {
        ScriptedResponder responder;
        // One answer is queued; the first box uses it whatever that box's default.
        responder.Answer(mrYes);
        QCOMPARE(Dialogs::MessageDlg("first", MsgDlgType::Confirmation, mbYesNo, mbNo), int(mrYes));
        // Queue empty: the default button answers, else the first button shown.
        QCOMPARE(Dialogs::MessageDlg("second", MsgDlgType::Warning, mbOKCancel, mbCancel), int(mrCancel));
        // Only OK is shown, so it answers mrOk.
        QCOMPARE(Dialogs::MessageDlg("third", MsgDlgType::Error, mbOK), int(mrOk));
        // No default is given, so the first button, Yes, answers.
        QCOMPARE(Dialogs::ApplicationMessageBox("fourth", "Cap", MB_YESNO | MB_ICONQUESTION), int(mrYes));
        // The first button present, No, answers; the record then shows it as the default.
        QCOMPARE(Dialogs::MessageDlg("fifth", MsgDlgType::Confirmation, mbNo | mbCancel), int(mrNo));
        // ShowMessage is recorded too, with OK as its button.
        Dialogs::ShowMessage("sixth");

        QCOMPARE(responder.Texts(), (QStringList{"first", "second", "third", "fourth", "fifth", "sixth"}));
        const QList<DialogRecord> &r = responder.Records();
        QCOMPARE(r[0].kind, DialogKind::MessageDlg);
        QCOMPARE(r[0].type, MsgDlgType::Confirmation);
        QCOMPARE(r[0].buttons, MsgDlgButtons(mbYesNo));
        QCOMPARE(r[0].defaultButton, mbNo);
        QCOMPARE(r[1].defaultButton, mbCancel);
        QCOMPARE(r[2].type, MsgDlgType::Error);
        QCOMPARE(r[3].kind, DialogKind::ApplicationMessageBox);
        QCOMPARE(r[3].caption, QStringLiteral("Cap"));
        // The flags are recorded as passed, alongside the buttons they translate to.
        QCOMPARE(r[3].flags, unsigned(MB_YESNO | MB_ICONQUESTION));
        QCOMPARE(r[3].buttons, MsgDlgButtons(mbYesNo));
        QCOMPARE(r[4].defaultButton, mbNo);
        QCOMPARE(r[5].kind, DialogKind::ShowMessage);
        QCOMPARE(r[5].buttons, MsgDlgButtons(mbOK));
        // No real box was shown.
        QVERIFY(!QApplication::activeModalWidget());
    }

    // A program or test that installs no message boxes is never held by a box nobody sees.
    void withoutMessageBoxesTheDefaultButtonAnswers()
    {
        // With no presenter, each call answers at once with its default button.
        Dialogs::SetPresenter(nullptr);
        // Puts real boxes back for the tests after this one, also when a check fails.
        const auto reinstall = qScopeGuard([] { Dialogs::InstallMessageBoxes(); });
        QCOMPARE(Dialogs::MessageDlg("gone", MsgDlgType::Confirmation, mbYesNo, mbNo), int(mrNo));
        // The same bit as 0x100 above, which made No the default there, here gives mrCancel.
        QCOMPARE(Dialogs::ApplicationMessageBox("gone", "Cap", MB_OKCANCEL | (1u << 8)), int(mrCancel));
        QVERIFY(!QApplication::activeModalWidget());
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
