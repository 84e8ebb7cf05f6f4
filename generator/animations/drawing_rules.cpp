/*
 * Ties each drawing rule to its drawing function and to the source images that function lays by
 * their visible pixels. The two switches must agree with the drawing code: a source passed to
 * draw_alpha_sprite or one of its flips belongs in the second list.
 */
#include "generator/animations/animations.h"

drawing_function drawing_function_of(drawing_rule rule) {
    switch (rule) {
        case drawing_rule::none: return nullptr;
        case drawing_rule::move: return draw_cursormove_frame;
        case drawing_rule::load: return draw_cursorload_frame;
        case drawing_rule::revive: return draw_cursorrevive_frame;
        case drawing_rule::defend: return draw_cursordefend_frame;
        case drawing_rule::patrol: return draw_cursorpatrol_frame;
        case drawing_rule::protect: return draw_cursorprotect_frame;
        case drawing_rule::repair: return draw_cursorrepair_frame;
        case drawing_rule::attack: return draw_cursorattack_frame;
        case drawing_rule::pickup: return draw_cursorpickup_frame;
        case drawing_rule::airstrike: return draw_cursorairstrike_frame;
        case drawing_rule::teleport: return draw_cursorteleport_frame;
        case drawing_rule::reclamate: return draw_cursorreclamate_frame;
        case drawing_rule::capture: return draw_cursorcapture_frame;
        case drawing_rule::unload: return draw_cursorunload_frame;
        case drawing_rule::hourglass: return draw_cursorhourglass_frame;
    }
    // Reached only by a value that is no listed enumerator. Without a default, a compiler can warn
    // when a new rule lacks a case.
    return nullptr;
}

std::vector<source_id> sources_laid_opaque(drawing_rule rule) {
    switch (rule) {
        case drawing_rule::move: return {source_move_arrow};
        case drawing_rule::pickup: return {source_move_arrow, source_blue};
        case drawing_rule::repair: return {source_broken0, source_broken1, source_bigblue};
        case drawing_rule::attack:
            return {source_attack_y0, source_attack_r0, source_attack_y1, source_attack_r1,
                    source_attack_y2, source_attack_r2, source_attack_y3, source_attack_r3};
        case drawing_rule::airstrike: return {source_bomb_yellow, source_bomb_red};
        // The remaining rules use draw_sprite, blit, rotation, single pixels or arcs, so blue is
        // listed for pickup but not for load.
        default: return {};
    }
}
