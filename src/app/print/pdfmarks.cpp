// The outline and the links of a printout PDF, added with libqpdf after Qt
// has written the pages.
#include "app/print/qtdocengine.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace vro::print {

namespace {

// Page coordinates use 254 units per inch, matching the PDF writer resolution, and PDF points are
// 72 per inch. For example, 2540 units become 720 points.
constexpr double kPointsPerUnit = 72.0 / 254.0;

// Pairs a page with its media box height. PDF y runs up from the bottom while page units run down
// from the top, so every y is flipped against this height.
struct TPageBox {
    QPDFObjectHandle Page;
    double Height = 0; // points
};

// Builds an /XYZ destination with null left and zoom, which keeps the viewer's current values. For
// example, on an 842-point page, y = 1000 gives a top of 842 − 283.46 = 558.54, rounded to two
// decimals.
QPDFObjectHandle Destination(const TPageBox& page, int y)
{
    auto dest = QPDFObjectHandle::newArray();
    dest.appendItem(page.Page);
    dest.appendItem(QPDFObjectHandle::newName("/XYZ"));
    dest.appendItem(QPDFObjectHandle::newNull());
    dest.appendItem(QPDFObjectHandle::newReal(page.Height - y * kPointsPerUnit, 2));
    dest.appendItem(QPDFObjectHandle::newNull());
    return dest;
}

} // namespace

// Reads the PDF at in, adds the link annotations and the outline, and writes the result to out; in
// is left as it is. Errors thrown as EPrint pass unchanged; any other std::exception becomes an
// EPrint with a prefix.
void AddPdfMarks(const std::string& in, const std::string& out, const TDocumentMarks& marks)
{
    try {
        QPDF pdf;
        pdf.processFile(in.c_str());
        std::vector<TPageBox> pages;
        for (auto& p : QPDFPageDocumentHelper(pdf).getAllPages()) {
            const auto box = p.getMediaBox().getArrayAsRectangle();
            pages.push_back({p.getObjectHandle(), box.ury - box.lly});
        }
        // Page numbers are 1-based. A number outside 1..page count throws, and the message says
        // outline for links as well.
        auto page = [&](int n) -> const TPageBox& {
            if (n < 1 || n > static_cast<int>(pages.size()))
                throw EPrint("outline entry on page " + std::to_string(n) + " of " + std::to_string(pages.size()));
            return pages[static_cast<std::size_t>(n - 1)];
        };

        // Links: /Link annotations with page destinations.
        for (const auto& l : marks.Links) {
            const TPageBox& from = page(l.Page);
            auto annot = QPDFObjectHandle::newDictionary();
            annot.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
            annot.replaceKey("/Subtype", QPDFObjectHandle::newName("/Link"));
            // The rect's Bottom gives the lower PDF y and its Top gives the upper one, because of
            // the flip against the page height.
            annot.replaceKey("/Rect", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(
                                          l.Rect.Left * kPointsPerUnit, from.Height - l.Rect.Bottom * kPointsPerUnit,
                                          l.Rect.Right * kPointsPerUnit, from.Height - l.Rect.Top * kPointsPerUnit)));
            auto border = QPDFObjectHandle::newArray();
            // A zero /Border array draws no frame around the link area.
            for (int i = 0; i < 3; ++i)
                border.appendItem(QPDFObjectHandle::newInteger(0));
            annot.replaceKey("/Border", border);
            annot.replaceKey("/Dest", Destination(page(l.TargetPage), l.TargetY));
            QPDFObjectHandle pageObject = from.Page;
            auto annots = pageObject.getKey("/Annots");
            // A page without an /Annots array gets a new one; otherwise the annotation is appended
            // to the page's existing array.
            if (!annots.isArray()) {
                annots = QPDFObjectHandle::newArray();
                pageObject.replaceKey("/Annots", annots);
            }
            annots.appendItem(pdf.makeIndirectObject(annot));
        }

        // Outline: level 1 entries with their level 2 children.
        if (!marks.Outline.empty()) {
            auto root = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
            root.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
            struct TNode {
                QPDFObjectHandle Item;
                std::vector<QPDFObjectHandle> Children;
            };
            std::vector<TNode> top;
            for (const auto& e : marks.Outline) {
                auto item = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
                item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(e.Text));
                item.replaceKey("/Dest", Destination(page(e.Page), e.Y));
                // Level 1, or any entry before the first top entry, becomes a top-level item.
                // Every deeper level becomes a child of the last top item, so the outline never
                // has more than two levels.
                if (e.Level <= 1 || top.empty())
                    top.push_back({item, {}});
                else
                    top.back().Children.push_back(item);
            }
            // Links the items as siblings and sets /First, /Last and /Count on the parent. It
            // reads front and back, so it is only called with a non-empty list, and the positive
            // count leaves the entry open.
            auto chain = [](QPDFObjectHandle parent, std::vector<QPDFObjectHandle>& items) {
                for (std::size_t i = 0; i < items.size(); ++i) {
                    items[i].replaceKey("/Parent", parent);
                    if (i > 0)
                        items[i].replaceKey("/Prev", items[i - 1]);
                    if (i + 1 < items.size())
                        items[i].replaceKey("/Next", items[i + 1]);
                }
                parent.replaceKey("/First", items.front());
                parent.replaceKey("/Last", items.back());
                parent.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(items.size())));
            };
            std::vector<QPDFObjectHandle> items;
            for (auto& n : top) {
                items.push_back(n.Item);
                if (!n.Children.empty())
                    chain(n.Item, n.Children);
            }
            // The root's count is the number of top items only; children are counted on their own
            // parent.
            chain(root, items);
            pdf.getRoot().replaceKey("/Outlines", root);
            // Makes viewers open with the outline panel showing.
            pdf.getRoot().replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));
        }

        QPDFWriter writer(pdf, out.c_str());
        writer.write();
    } catch (const EPrint&) {
        throw;
    } catch (const std::exception& e) {
        throw EPrint(std::string("PDF outline pass: ") + e.what());
    }
}

} // namespace vro::print
