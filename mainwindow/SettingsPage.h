#pragma once
// The "Settings / Options" page (its tab stays hidden) with the grid of the seven settings and the
// supervisor login; and its live parts: Reload, the "Log File" check boxes, which store "Delete
// On Read" and "Backup On Read", "&Load Database File", which points the program at another
// database file, and "Clear Old Records".
#include <QString>

class QCheckBox;
class TMainFrm;
namespace Ui {
class TMainFrm;
}

class SettingsPage {
public:
    static constexpr int GridRows = 8;
    static constexpr int PasswordRow = 3;     // the only editable cell is (1, PasswordRow)
    static constexpr const char *HiddenPassword = "******";
    static constexpr const char *DatabaseFilter = "Microsoft Database (*.mdb)";

    explicit SettingsPage(TMainFrm &form);

    // Makes the database-file dialog RegistryBrowse and shapes the grid.
    void SetUp();
    // Connects the page's controls, the check boxes and the two menu items.
    void Connect();
    // The page came to the front by the operator's hand (its tab stays hidden): nobody is logged
    // in and the grid is filled afresh.
    void PageShown();
    // Nobody logged in: "&Login" waits for a matching password, the grid and its buttons rest, and
    // the grid no longer shows the password.
    void LogOut();

    void UpDateRegistrySettings();
    // Fills the settings grid, activates the batch and download data sets, shows the batch count.
    void Reload();
    void SaveBtnClick();
    // Runs RegistryBrowse; the chosen file when it opened as the database, else empty.
    QString Browse();
    void LoadDatabaseFile1Click();
    void PasswordEDTChange();
    void SetPswrdBtnClick();
    static void RegisterStrGridCanEditCell(int ARow, int ACol, bool &CanEdit);
    // A click on one of the two file boxes: the other one unticks when this one is ticked. A write
    // that the settings file refuses leaves the boxes showing what is stored.
    void FileBoxClicked(QCheckBox *clicked, QCheckBox *other);
    void SuppressWarningsCBClick();
    // Bound to no event and called by nothing; does nothing.
    void CheckLogIn() {}
    void ClearOldRecordsClick();

private:
    void SetCell(int ACol, int ARow, const QString &text);
    void SetSupervisorControls(bool enabled);

    TMainFrm &m_form;
    Ui::TMainFrm *ui;
};
