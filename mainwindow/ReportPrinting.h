#pragma once
// The main window's report part: its report component frxReport1, which carries the built-in
// report definition from its creation and writes the engine's lines to the error log, and the
// "&Print" button, which opens the report dialog on today's date.
class TMainFrm;
class TfrxReport;

class ReportPrinting {
public:
    // Makes the form's frxReport1 (a child of the form).
    explicit ReportPrinting(TMainFrm &form);

    // Connects "&Print" through the form's connect helper.
    void Connect();

    // Sets both pickers of the report dialog to now, hands it the report component and the
    // program folder, and shows it modally.
    void PrintSelectClick();

private:
    TMainFrm &m_form;
};
