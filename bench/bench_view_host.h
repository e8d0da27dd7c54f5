#pragma once
// The view's host for the drawing benchmarks: one model, no panel.
#include <string>

#include "view/text_view.h"

namespace norvanta::bench {

class Host : public ViewHost {
public:
    Model* model() override { return &model_; }
    void RefreshResults() override {}
    int selectionMode() const override { return 0; }
    void ShowSolveFailure(const std::string&) override {}
    Model model_;
};

}  // namespace norvanta::bench
