/*
 * Fills and slides the panel that reports how a purchase ended. The static Show overloads forward
 * to the panel that woke last and do nothing without one. Both forms switch off the rows of the
 * previous result, set the texts and slide the panel in; the success form also switches on the
 * rows whose object names match the granted items and spreads them over two columns. Which rows
 * are active is itself the record of what is shown: LayOutRows and ShownRows read it back from the
 * objects.
 */
#include "game/progress/shop/ShopCallbackView.h"

namespace fizz {

thread_local ShopCallbackView* ShopCallbackView::instance = nullptr;

namespace {

void SetText(const fern::Ref<fern::Text>& text, std::string value) {
    if (fern::Text* t = text.get()) t->text = std::move(value);
}

void SetShown(const fern::Ref<fern::Text>& text, bool shown) {
    if (fern::Text* t = text.get()) t->gameObject()->SetActive(shown);
}

// Null when the row, its "CountLabel" child or the child's text component is absent, so callers
// test the result.
fern::Text* CountLabel(fern::GameObject* row) {
    fern::Transform* label = row ? row->transform()->Find("CountLabel") : nullptr;
    return label ? label->gameObject()->GetComponent<fern::Text>() : nullptr;
}

}  // namespace

void ShopCallbackView::Awake() {
    instance = this;
    // Has to be read before the first slide moves the panel, because Hide returns here.
    homePosition = transform()->localPosition;
}

ShopCallbackView::~ShopCallbackView() {
    // The engine may tear objects down without OnDestroy; never leave the handle dangling.
    if (instance == this) instance = nullptr;
}

void ShopCallbackView::Update() {
    const fern::Input& in = engine().input;
    if (in.GetKeyUp(fern::KeyCode::F1)) SlideIn();
    if (in.GetKeyUp(fern::KeyCode::F2)) Hide();
}

void ShopCallbackView::Show(const std::vector<ShopItem>& purchasedItems) {
    if (instance) instance->ShowSuccess(purchasedItems);
}

void ShopCallbackView::Show(fern::PurchaseFailure reason) {
    if (instance) instance->ShowFailure(reason);
}

void ShopCallbackView::HideRows() {
    for (const auto& row : items)
        if (fern::GameObject* r = row.get()) r->SetActive(false);
}

void ShopCallbackView::ShowSuccess(const std::vector<ShopItem>& purchasedItems) {
    SetText(title, "Success");
    SetShown(failedDescription, false);
    SetShown(successDescription, true);
    HideRows();
    for (const ShopItem& item : purchasedItems)
        for (const auto& row : items) {
            fern::GameObject* r = row.get();
            // Rows are matched by object name alone, so an item without a row of that name shows
            // nothing.
            if (!r || r->name != NameOf(item.mItemID)) continue;
            r->SetActive(true);
            if (fern::Text* label = CountLabel(r)) label->text = std::string("+").append(std::to_string(item.mCount));
        }
    // Runs after the loop because it places just the rows that are active by now.
    LayOutRows();
    SlideIn();
}

void ShopCallbackView::LayOutRows() {
    std::vector<fern::RectTransform*> shown;
    for (const auto& row : items)
        if (fern::GameObject* r = row.get(); r && r->activeSelf())
            if (auto* rect = r->GetComponent<fern::RectTransform>()) shown.push_back(rect);
    // Two rows to a line, rounded up: three rows give (3 + 1) / 2 = 2 lines.
    const std::size_t lines = (shown.size() + 1) / 2;
    // Half the block's height above its middle. With the default fields, three rows give 40 + 1 *
    // 72 * 0.5 = 76, so the lines sit at y 76 and 4, around 40. No rows count as zero steps, which
    // keeps the unsigned subtraction from wrapping.
    const float top = rowsMiddle + static_cast<float>(lines > 0 ? lines - 1 : 0) * rowStep * 0.5f;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // A last row with an even index has no partner: of three rows, index 2 goes to x 0 while 0
        // and 1 go to -100 and 100.
        const bool alone = i + 1 == shown.size() && i % 2 == 0;
        const float x = alone ? 0 : (i % 2 == 0 ? -columnOffset : columnOffset);
        shown[i]->anchoredPosition = {x, top - static_cast<float>(i / 2) * rowStep};
    }
}

void ShopCallbackView::ShowFailure(fern::PurchaseFailure reason) {
    HideRows();
    SetText(title, "Failed");
    SetText(failedDescription, developmentBuild ? fern::NameOf(reason) : kFailedText);
    SetShown(failedDescription, true);
    SetShown(successDescription, false);
    SlideIn();
}

void ShopCallbackView::SlideIn() {
    shown_ = true;
    slide_.To(gameObject(), {0, 0, 0}, WindowSlide::kIn);
}

void ShopCallbackView::Hide() {
    // Cleared as the slide starts, so IsShown is already false while the panel is still moving
    // out.
    shown_ = false;
    slide_.To(gameObject(), homePosition, WindowSlide::kOut);
}

std::string ShopCallbackView::TitleText() const {
    const fern::Text* t = title.get();
    return t ? t->text : std::string();
}

std::vector<std::pair<std::string, std::string>> ShopCallbackView::ShownRows() const {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& row : items) {
        fern::GameObject* r = row.get();
        if (!r || !r->activeSelf()) continue;
        const fern::Text* label = CountLabel(r);
        rows.emplace_back(r->name, label ? label->text : std::string());
    }
    return rows;
}

void ShopCallbackView::Register(fern::TypeRegistry& types) {
    // homePosition is left out because Awake takes it from the transform.
    types.Register<ShopCallbackView>("ShopCallbackView")
        .Field("title", &ShopCallbackView::title)
        .Field("failedDescription", &ShopCallbackView::failedDescription)
        .Field("successDescription", &ShopCallbackView::successDescription)
        .Field("items", &ShopCallbackView::items)
        .Field("rowsMiddle", &ShopCallbackView::rowsMiddle)
        .Field("rowStep", &ShopCallbackView::rowStep)
        .Field("columnOffset", &ShopCallbackView::columnOffset)
        .Method("Hide", &ShopCallbackView::Hide)
        .Method("SlideIn", &ShopCallbackView::SlideIn);
}

}  // namespace fizz
