#pragma once
#include <vector>

#include "ui/UIBase.h"

// The base of widgets that arrange others. It neither owns what it arranges nor
// becomes its parent.
class UILayout : public UIBase {
public:
    void AddWidget(UIBase* widget) { m_Widgets.push_back(widget); }

    std::vector<UIBase*> m_Widgets;
};
