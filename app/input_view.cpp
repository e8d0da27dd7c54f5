#include "app/input_view.h"

#include "app/main_doc.h"

namespace norvanta {
namespace {
CInputView* thePanel = nullptr;
}

CInputView* TheInputView() { return thePanel; }

CInputView::CInputView(CMainDoc& document, QWidget* parent) : QWidget(parent), document_(document) {
    thePanel = this;
}

CInputView::~CInputView() {
    if (thePanel == this) thePanel = nullptr;
    if (document_.inputView() == this) document_.SetInputView(nullptr);
}

void CInputView::OnInitialUpdate() { document_.SetInputView(this); }

void CInputView::RebuildFromModel() {
    const Model* model = document_.model();
    if (!model || !model->geometryPresent) return;
    document_.UpdateAllViews(this);
}

}  // namespace norvanta
