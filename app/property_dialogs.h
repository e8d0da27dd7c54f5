#pragma once
// "Property Of Fluid" and "Property Of Material": the fluid and the solid
// rows of the material table, edited on a working copy that OK writes back.
#include <QDialog>
#include <vector>

#include "app/number_check.h"
#include "model/material_table_edit.h"

class QCheckBox;
class QGridLayout;
class QListWidget;
class QPushButton;

namespace norvanta {

// The list of one kind of material with its name edit, "+", "-" and the
// value edits, each bound to a field of the row.
class MaterialDialog : public QDialog {
    Q_OBJECT
protected:
    struct Field {
        QLineEdit* edit;
        double MaterialRecord::*member;
        NumberRule okRule;   // what OK needs
        NumberRule addRule;  // what "+" needs
    };

    MaterialDialog(Model& model, QWidget* parent, const char* title);
    // The list, name edit and buttons in `grid`, the list by `listName`.
    void AddListControls(QGridLayout* grid, const char* listName);
    void AddField(QGridLayout* grid, int row, const char* name, const char* label, double MaterialRecord::*member,
                  NumberRule okRule, NumberRule addRule);
    void FillList(int count, const std::function<MaterialRecord&(int)>& row);
    void ShowRow(const MaterialRecord& record);
    void StoreRow(MaterialRecord& record) const;
    bool CheckForOk(const std::vector<NumberField>& others);
    bool CheckForAdd();
    // A new row from the edits and the name edit, zero elsewhere.
    MaterialRecord RowFromEdits() const;
    // The row chosen in the list, -1 for none.
    int ListRow() const;
    void SelectListRow(int row);

    Model& model_;
    MaterialTableEdit edit_;
    QListWidget* list_ = nullptr;
    QLineEdit* name_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* remove_ = nullptr;
    std::vector<Field> fields_;
};

class PropertyLiquid : public MaterialDialog {
    Q_OBJECT
public:
    PropertyLiquid(Model& model, QWidget* parent);

private:
    void OnAddMaterial();
    void OnDeleteMaterial();
    void OnSelChangeMaterial();
    void OnOK();

    int selected_ = 0;  // the row "-" acts on
    QLineEdit *friction_, *tension_;
    QCheckBox* tensionOn_;
};

class PropertySolid : public MaterialDialog {
    Q_OBJECT
public:
    PropertySolid(Model& model, QWidget* parent);

private:
    void OnAddMaterial();
    void OnDeleteMaterial();
    void OnSelChangeMaterial();
    void OnOK();

    int selected_ = 0;  // row + 1, 0 for none
};

}  // namespace norvanta
