// "Display" from the "Object" item's menu: the colours it chooses, what the
// view clears with after OK, and that Cancel changes neither the view nor a
// saved project.
#include <QColorDialog>
#include <fstream>
#include <iterator>

#include "app/display_dialog.h"
#include "files/data.h"
#include "tests/app/dialog_fixture.h"

namespace norvanta::test {
namespace {

class DisplayDialog : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        Open(kImportStl, ExamplePath("body_in_box.stl"));
    }
    // Runs "Display", letting `use` work in it.
    void WithDisplay(std::function<void(configlation&)> use) {
        auto opened = std::make_shared<bool>(false);
        AnswerDialog<configlation>([opened, use](configlation& dialog) {
            *opened = true;
            use(dialog);
            if (dialog.isVisible()) dialog.reject();
        });
        Menu(Item({"Object"}), {"Display"});
        EXPECT_TRUE(*opened);
    }
    // Chooses `colour` with the "..." button `button`, confirming or not.
    static void Choose(configlation& dialog, const char* button, QColor colour, bool confirm) {
        AnswerDialog<QColorDialog>([colour, confirm](QColorDialog& colours) {
            colours.setCurrentColor(colour);
            confirm ? colours.accept() : colours.reject();
        });
        ClickButton(dialog, button);
    }
    int PixelsOf(QRgb colour) {
        view().OnDraw();
        return FindColour(ReadPixels(view()), colour, 0).count;
    }
    std::string SavedProject() {
        const std::string path = scratch_.Write("display.dsf", "");
        Data data;
        EXPECT_TRUE(data.SaveDsf(model(), path));
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }
};

TEST_F(DisplayDialog, WhiteIsStoredAsBytesOver256AndTheViewClearsWithIt) {
    const int pixels = view().width() * view().height();
    ASSERT_LT(PixelsOf(qRgb(254, 254, 254)), pixels / 10);
    const auto refs = model().colourRefs;
    WithDisplay([&refs, this](configlation& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Display");
        Choose(dialog, "backgroundColour", Qt::white, true);
        Choose(dialog, "yArrowColour", QColor(10, 20, 30), true);
        Choose(dialog, "zArrowColour", Qt::red, false);  // cancelled: changes nothing
        EXPECT_EQ(dialog.colours()[0], 0xFFFFFFu);
        EXPECT_EQ(dialog.colours()[3], refs[3]);
        EXPECT_EQ(model().colourRefs, refs);  // nothing stored before OK
        ClickButton(dialog, "ok");
    });
    EXPECT_EQ(model().colourRefs[0], 0xFFFFFFu);
    EXPECT_EQ(model().colourRefs[2], ToColorRef({10, 20, 30}));
    EXPECT_EQ(model().colourRefs[3], refs[3]);
    EXPECT_EQ(model().colours[0].red, 0.99609375);
    EXPECT_EQ(model().colours[0].green, 0.99609375);
    EXPECT_EQ(model().colours[0].blue, 0.99609375);
    EXPECT_EQ(model().colours[2].blue, 30 / 256.0);
    // Everything around the body and the box.
    EXPECT_GT(PixelsOf(qRgb(254, 254, 254)), pixels / 4);
}

TEST_F(DisplayDialog, CancelChangesNeitherTheViewNorTheSavedProject) {
    const std::string saved = SavedProject();
    view().OnDraw();
    const QImage before = ReadPixels(view());
    const auto colours = model().colours;
    WithDisplay([](configlation& dialog) {
        Choose(dialog, "backgroundColour", Qt::white, true);
        Choose(dialog, "xArrowColour", Qt::green, true);
        ClickButton(dialog, "cancel");
    });
    EXPECT_EQ(model().colourRefs[0], 0u);
    EXPECT_EQ(model().colours[0].red, colours[0].red);
    view().OnDraw();
    EXPECT_EQ(ReadPixels(view()), before);
    EXPECT_EQ(SavedProject(), saved);
    // The next opening shows the stored colours, not the cancelled ones.
    WithDisplay([](configlation& dialog) { EXPECT_EQ(dialog.colours()[0], 0u); });
}

}  // namespace
}  // namespace norvanta::test
