#pragma once
// Programs whose statements lie inside one another to a given depth, for the parser's bound on
// nesting and for running what lies just within it.

#include <string>

namespace nested_programs {

enum class Shape { Braces, If, While, For, ElseIf };

inline constexpr Shape kShapes[] = {Shape::Braces, Shape::If, Shape::While, Shape::For,
                                    Shape::ElseIf};

// levels statements, each inside the one before (the outermost at the top level), the
// innermost "u = 1;"; run with u = 0 every shape reaches it and leaves u = 1.
inline std::string Nested(Shape shape, int levels) {
    std::string head;
    std::string tail;
    switch (shape) {
    case Shape::Braces:
        head = "{";
        tail = "}";
        break;
    case Shape::If:
        head = "if (1) ";
        break;
    case Shape::While:
        head = "while (u == 0) ";
        break;
    case Shape::For:
        head = "for (; u == 0;) ";
        break;
    case Shape::ElseIf:
        head = "if (u) u = 2; else ";
        break;
    }
    std::string program;
    const std::size_t outer = static_cast<std::size_t>(levels - 1);
    program.reserve(outer * (head.size() + tail.size()) + 8);
    for (std::size_t i = 0; i < outer; i++)
        program += head;
    program += "u = 1;";
    for (std::size_t i = 0; i < outer; i++)
        program += tail;
    return program;
}

} // namespace nested_programs
