#pragma once

#include "WindowObject.h"

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace brelunda {

// The modal printer set-up dialog: printer, orientation, page range and copies. Leaves its result
// in the run state's PrintSettings; reads the saved printer and copies from the settings store
// ("Brelunda"/"Brelunda", group "Options") and never writes them. "İptal" only hides it; its
// closing step discards the instance, so the next showing starts fresh.
class frmPrinterSetUp : public WindowObject {
public:
    frmPrinterSetUp();

    void cboPrinter_Click();
    void optOrien_Click(int index);
    void Text1_Change();
    void txtCopies_Change();
    void VScroll_Change();
    void cmdPrint_Click();
    void cmdQuit_Click();
    void Form_Paint();

protected:
    FormWidget* createForm(QWidget* owner) override;
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload() override;

private:
    void selectOrientation(int index);
    void applyRunOrientation();

    QString m_savedPrinter;

    QComboBox* m_cboPrinter = nullptr;
    QLineEdit* m_txtDriver = nullptr;
    QLineEdit* m_txtPort = nullptr;
    std::array<QRadioButton*, 2> m_optOrien{};
    std::array<QLabel*, 2> m_imgOrien{};
    QLabel* m_imgPrinterOrien = nullptr;
    QLineEdit* m_txtCopies = nullptr;
    QScrollBar* m_vScroll = nullptr;
    std::array<QRadioButton*, 2> m_option1{};
    std::array<QLineEdit*, 2> m_text1{};
    QPushButton* m_cmdPrint = nullptr;
};

} // namespace brelunda
