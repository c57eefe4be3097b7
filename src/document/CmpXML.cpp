// The common part of a component's "Cmp" element.

#include "document/Cmp.h"
#include "document/AttrCheck.h"
#include "document/CustomElemType.h"
#include "platform/CLocale.h"
#include "values/XMLNode.h"

#include <cstring>
#include <new>
#include <string>

namespace {

// The attachment is a whole document for SubCir, hex text for DLL and escaped text otherwise.
void SerializeAttachment(CXMLNode* node, std::int32_t model, AnsiString& attachment) {
    if (node->write) {
        if (attachment.empty())
            return;
        CXMLNode* child = node->CreateNode("Attachment");
        if (!child)
            return;
        if (model == MODEL_SUBCIR) {
            if (CXMLNode* doc = child->CreateNode(""))
                doc->ExecuteNode(attachment, 0);
        } else if (model == MODEL_DLL) {
            child->CreateData(attachment);
        } else {
            child->CreateDataSafe(attachment);
        }
        return;
    }
    CXMLNode* child = node->GetNode("Attachment", 0);
    if (!child)
        return;
    if (model == MODEL_SUBCIR) {
        // Cleared first, so that an Attachment element without a child gives an empty text instead
        // of keeping the old one.
        attachment.clear();
        if (CXMLNode* doc = child->GetNode(0))
            doc->WriteToString(attachment);
    } else if (model == MODEL_DLL) {
        attachment = child->GetData();
    } else {
        attachment = child->GetDataSafe();
    }
}

} // namespace

// The order matters: the custom symbol comes before the nodes, because laying it out can change
// node_count, and the model comes before the subcircuit, table and attachment, because it decides
// which of them are handled and in what form. With params_only the identity, symbol and nodes stay
// untouched, which CopyGroupParams relies on.
bool CCmp::SerializeCmpCore(CXMLNode* node, bool params_only) {
    if (!params_only) {
        if (node->write) {
            node->CreateAttribute("type", type->code ? type->code : "");
            if (custom)
                custom->SerializeCustomElemType(node->CreateNode("Custom"));
        } else if (CXMLNode* child = node->GetNode("Custom", 0)) {
            // A symbol too large for memory leaves the component without nodes (disabled)
            // and fails the reading instead of giving a component without pins.
            try {
                CreateCustom();
                // CreateCustom may make nothing, as in the base class; the Custom element is then
                // ignored.
                if (custom) {
                    custom->SerializeCustomElemType(child);
                    UpdateCustom();
                }
            } catch (const std::bad_alloc&) {
                return false;
            }
        }
        // The lines below serve both directions, so each field is passed in and assigned back.
        id = node->AttributeInt("id", id);
        name = node->AttributeSafe("name", name);
        descr = node->AttributeSafe("descr", descr);
        view = node->AttributeInt("view", view);
        if (node->write) {
            if (!group.empty()) {
                node->CreateAttributeSafe("group", group);
                if (group_ic)
                    node->CreateAttributeBool("group_ic", true);
            }
        } else {
            group = node->GetAttributeSafe("group", "");
            group_ic = node->GetAttributeBool("group_ic", false);
        }
        if (enciphered)
            file_name = node->AttributeSafe("file_name", file_name);
        // Only the pins' nets are stored, as node0, node1 and so on; the second half of the array
        // belongs to the run. A node_count of -1 gives no pass.
        for (std::int32_t i = 0; i < node_count; ++i)
            nodes[i] = node->AttributeInt(kx9::FormatC("node%i", i), nodes[i]);
    }

    if (node->write) {
        const SElemModel* row = GetModel();
        // The model is stored by name. When its id matches no row, GetModel gives the first row,
        // so that row's name is written.
        node->CreateAttributeSafe("model", row && row->name ? row->name : "");
    } else {
        const AnsiString text = node->GetAttributeSafe("model", "");
        const SElemModel* found = nullptr;
        // The table ends at the row without a name, and the comparison is exact, case included.
        for (const SElemModel* row = type->models; row && row->name; ++row)
            if (text == row->name) {
                found = row;
                break;
            }
        if (found) {
            model = found->id;
        } else {
            node->error = name + " : unknown model = " + text;
            // An unknown name falls back to the type's first model and reading goes on, so the
            // caller still gets true.
            model = type->models ? type->models[0].id : 0;
        }
    }
    if (model == MODEL_SUBCIR)
        subcir.SerializeSubCir(node);
    if (model == MODEL_PWL) {
        pwl.m_text = node->Attribute("pwl", pwl.m_text);
        pwl.m_editor_function = node->AttributeSafe("pwlf", pwl.m_editor_function);
        pwl.m_editor_mode = node->AttributeInt("pwlm", pwl.m_editor_mode);
    }
    SerializeAttachment(node, model, attachment);
    // The integers above are read as far as they go; what does not read whole is reported.
    if (!node->write) {
        // These attributes were not read in a params_only pass, so they are not checked there
        // either.
        if (!params_only) {
            CheckAttributes(node, {{"id", AttrKind::Int}, {"view", AttrKind::Int}});
            for (std::int32_t i = 0; i < node_count; ++i) {
                // AttrSpec keeps only a pointer, so the text of key has to live until the check
                // returns.
                const AnsiString key = kx9::FormatC("node%i", i);
                CheckAttributes(node, {{key.c_str(), AttrKind::Int}});
            }
        }
        if (model == MODEL_PWL) CheckAttributes(node, {{"pwlm", AttrKind::Int}});
    }
    return true;
}
