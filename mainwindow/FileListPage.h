#pragma once
// The "Log File List" page: the folder shown for the stick or the documents folder, the mask, the
// file list's pop-up menu and "Load File from Directory".
class TMainFrm;
namespace Ui {
class TMainFrm;
}

class FileListPage {
public:
    explicit FileListPage(TMainFrm &form);

    // Connects the pop-up menu and its items to the handlers below through the form's connect helper.
    void Connect();
    // The page came to the front by the operator's hand.
    void PageShown();
    // The three "Log File" boxes show the stored settings; nothing is stored back.
    void ShowStoredTicks();
    void CheckFilePopupMenuPopup();
    void CheckAllFilesClick();
    void UnCheckAllFilesClick();
    void DeleteSelectedFile1Click();
    void LoadFilefromDirectory1Click();

private:
    TMainFrm &m_form;
    Ui::TMainFrm *ui;
};
