#pragma once
// The "Unit Register" page: one EquipmentTable row per logger unit, browsed in the grid
// UnitRegisterSG, moved and edited through the navigator UnitRegisterNavigator and the "Unit
// Description" edit. A unit is added through the serial-number dialog, which refuses a serial
// number that is registered or longer than the column holds. A unit that could not be stored or
// deleted (another program holding the write lock, a damaged file) is named in an error box with
// the reason; what the operator typed stays for another try.
#include <QMetaObject>
#include <exception>

class TMainFrm;
class DBEdit;
namespace Ui {
class TMainFrm;
}

class UnitRegisterPage {
public:
    // Grid columns: the fixed column, the serial number, the description.
    static constexpr const char *GridFields[3] = {"", "SerialNumber", "Description"};
    static constexpr int GridWidths[3] = {20, 120, 450};

    explicit UnitRegisterPage(TMainFrm &form);

    // Makes the data source, the grid model, the navigator's buttons and the edit's binding.
    void SetUp();
    // Connects the navigator and the edit through the form's connect helper.
    void Connect();
    // Points the page's data source at the data module's unit table once the module exists.
    void Bind();
    // The page came to the front by the operator's hand: the unit table is opened for the grid.
    void PageShown();

    // Does nothing; the page change calls it.
    void DisplayUnitRegister() {}
    // "Insert": asks for a serial number and adds the unit unless it is registered.
    void UnitRegisterNavigatorBtnInsert();
    // "Post": saves the edited row.
    void UnitRegisterNavigatorBtnPost();

private:
    // A post of the unit table failed: the unit it held is named in a box.
    void UnitNotStored(const std::exception &E);
    // The navigator's button; a deletion that fails is named in a box.
    void NavigatorPressed(int button);

    TMainFrm &m_form;
    Ui::TMainFrm *ui;
    DBEdit *m_description = nullptr;
    QMetaObject::Connection m_postErrorLink;
};
