#pragma once
#include <QString>

// One purchasable pack of meeting minutes, identified by its store product identifier.
struct TopUpPack {
    QString productId; // passed to the payment page
    QString nameKey;   // text key of the pack's name
    int minutes = 0;   // meeting minutes the pack adds
    QString price;     // shown as it stands, not localised
    bool recommended = false; // carries the recommended mark and is preselected
    bool operator==(const TopUpPack &) const = default;
};
