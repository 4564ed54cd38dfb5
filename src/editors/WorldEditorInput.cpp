// The world editor's input: the set-piece list at the right edge, picking and
// the click selection, the gizmo's drags of the selection, the jumps between
// track objects and the race hooks. Main thread.
#include <SFML/Window/Keyboard.hpp>
#include <SFML/Window/Mouse.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <mutex>

#include "core/Game.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "core/ProtectedObjectAccess.h"
#include "editors/Manipulator.h"
#include "editors/WorldEditor.h"
#include "platform/Keyboard.h"
#include "song/Song.h"
#include "song/Track.h"
#include "ui/Menu.h"
#include "ui/UIBase.h"
#include "world/SetPieces.h"
#include "world/WorldObject.h"
#include "world/WorldObjectGroup.h"
#include "world/WorldObjectType.h"

namespace {

using PickSelection = std::vector<std::weak_ptr<WorldObject>>;

math::Vec2 PickMouse() { return math::Vec2(g_EditorMouseX, g_EditorMouseY); }

float PickBoxDiagonal(const Model::Box& box) { return glm::length(box.maximum - box.minimum); }

// The slab test on the whole line through the ray: either direction counts.
bool PickLineMeetsBox(const Ray& ray, const Model::Box& box) {
    // lo and hi bound the stretch of the line that lies inside the slabs tested so far, as
    // multiples of ray.dir. Starting from the infinities instead of from 0 lets hits behind the
    // ray's origin pass; PickObjectsUnderMouse sorts those out with the corner test.
    float lo = -std::numeric_limits<float>::infinity();
    float hi = std::numeric_limits<float>::infinity();
    for (int a = 0; a < 3; ++a) {
        const float o = ray.pos[a], d = ray.dir[a];
        // A line almost parallel to this pair of faces would divide by about zero. It stays at one
        // height between them along its whole length, so its origin alone decides: outside the
        // slab is a miss, inside puts no bound on lo and hi.
        if (std::fabs(d) < 1e-12f) {
            if (o < box.minimum[a] || o > box.maximum[a]) return false;
            continue;
        }
        float t0 = (box.minimum[a] - o) / d, t1 = (box.maximum[a] - o) / d;
        // A negative direction component meets the maximum face first, so the two are swapped to
        // keep t0 as the entry and t1 as the exit.
        if (t0 > t1) std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
        // The box is missed once the slabs share no stretch: x from 2 to 4 and y from 5 to 6 give
        // lo 5 and hi 4. Equal values, a line that just touches an edge, still count as a hit.
        if (lo > hi) return false;
    }
    return true;
}

// The farthest corner's signed distance from the plane through `eye` facing
// `forward`: negative only when the whole box lies behind the camera.
float PickFarthestCornerAhead(const Model::Box& box, const math::Vec3& eye, const math::Vec3& forward) {
    float best = -std::numeric_limits<float>::infinity();
    for (int c = 0; c < 8; ++c) {
        // The three low bits of c choose the corner: c = 5 is binary 101, so it takes the maximum
        // x, the minimum y and the maximum z.
        const math::Vec3 corner((c & 1) ? box.maximum.x : box.minimum.x, (c & 2) ? box.maximum.y : box.minimum.y,
                                (c & 4) ? box.maximum.z : box.minimum.z);
        best = std::max(best, glm::dot(corner - eye, forward));
    }
    return best;
}

// SelectAtScreenPoint gets no modifiers from its caller, so it asks for the keyboard state here.
// When no snapshot can be had, shift counts as released and the click replaces the selection.
bool PickShiftHeld() {
    platform::KeyboardState keys;
    if (!platform::KeyboardSnapshot(keys)) return false;
    return keys.down[sf::Keyboard::LShift] || keys.down[sf::Keyboard::RShift];
}

// The view the render thread last set, copied under its lock.
ViewTransform PickView(Game& game) {
    // Both matrices are copied under one hold of the lock, so the render thread cannot change one
    // between the two copies. The rest of the returned view keeps its default values.
    ViewTransform view;
    std::lock_guard<std::mutex> lock(game.m_ViewMutex);
    view.m_ViewMatrix = game.m_ViewTransform.m_ViewMatrix;
    view.m_ProjectionMatrix = game.m_ViewTransform.m_ProjectionMatrix;
    return view;
}

// Object i stands farther from the eye than object j.
bool PickFartherFromEye(const std::vector<std::shared_ptr<WorldObject>>& objects, const math::Vec3& eye, int i, int j) {
    // An index outside the list compares as false instead of reading past its end. The caller
    // holds the world-object lock while the list is read.
    if (i < 0 || j < 0 || static_cast<size_t>(std::max(i, j)) >= objects.size()) return false;
    const math::Vec3 a = objects[static_cast<size_t>(i)]->m_Transform.position - eye;
    const math::Vec3 b = objects[static_cast<size_t>(j)]->m_Transform.position - eye;
    // Squared distances order the same way as distances and need no root. The strict comparison
    // gives false for equal ones, as std::sort requires.
    return glm::dot(a, a) > glm::dot(b, b);
}

}  // namespace

// ---- The set-piece list ----

float WorldEditor::SetPieceListLeft(int width, int height) {
    // The interface area is 1.6 times as wide as the window is high and centred; the list starts
    // at 85% of it. For 1920 x 1080, U is 1728 and the margin 960 - 864 = 96, so the list begins
    // at 1468.8 + 96 = 1564.8 pixels.
    const int U = static_cast<int>(1.6f * static_cast<float>(height));
    return static_cast<float>(U) * 0.85f + static_cast<float>(static_cast<int>(width * 0.5f - U * 0.5f));
}

// Turns a row on screen into an index in g_SetPieceTypes, counting just the listed types. With a
// listed type, a skybox and another listed type, row 1 gives index 2. A row that matches no listed
// type falls back to the last type in the registry, and an empty registry gives -1.
int WorldEditor::SetPieceIndexAtRow(int row) {
    std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
    if (g_SetPieceTypes.empty()) return -1;
    int listed = 0;
    for (size_t i = 0; i < g_SetPieceTypes.size(); ++i) {
        if (!IsListedType(*g_SetPieceTypes[i])) continue;
        if (row >= 0 && listed == row) return static_cast<int>(i);
        ++listed;
    }
    return static_cast<int>(g_SetPieceTypes.size()) - 1;
}

bool WorldEditor::IsListedType(const WorldObjectType& type) {
    return type.ShowInList && !type.IsSkybox && !type.IsMaterial;
}

// Uses the same border as the list's own scrolling in HandleEvents, so one wheel turn does not
// move both the time and the list. Without a game the wheel is left to the time.
bool WorldEditor::WheelScrollsTime() const {
    const Game* game = Game::Get();
    if (!game) return true;
    return g_EditorMouseX < SetPieceListLeft(game->m_windowWidth.load(), game->m_windowHeight.load());
}

// ---- Input ----

void WorldEditor::HandleEvents(const std::vector<sf::Event>& events, bool shift, bool ctrl, bool alt,
                               int64_t songTime) {
    Editor::HandleEvents(events, shift, ctrl, alt, songTime);
    Game* game = Game::Get();
    if (!game) return;
    const std::shared_ptr<WorldObject> selected = GetSelectedObject();
    // Stays at the default pose when nothing is selected, as the manipulator gets the events
    // either way. The pose is copied under the lock, which is released again before the
    // manipulator is called.
    Transform current;
    if (selected) {
        std::unique_lock<std::recursive_mutex> lock = LockWorldObjects();
        current = selected->m_Transform;
    }
    // The gizmo has first claim: once it reports the input as its own, this whole batch of events
    // is kept from the list, the picking and the keys below. Otherwise grabbing a handle would
    // also change the selection.
    if (m_Manipulator->HandleEvents(current, events, shift, ctrl, alt)) return;

    const int W = game->m_windowWidth.load(), H = game->m_windowHeight.load();
    const float left = SetPieceListLeft(W, H);
    const float h = static_cast<float>(H);
    for (const sf::Event& event : events) {
        if (event.type == sf::Event::MouseWheelMoved || event.type == sf::Event::MouseWheelScrolled) {
            const bool moved = event.type == sf::Event::MouseWheelMoved;
            if (!moved && event.mouseWheelScroll.wheel != sf::Mouse::VerticalWheel) continue;
            const float x = static_cast<float>(moved ? event.mouseWheel.x : event.mouseWheelScroll.x);
            const float notches = moved ? static_cast<float>(event.mouseWheel.delta) : event.mouseWheelScroll.delta;
            // The scroll is measured in window heights and is 0 at the top of the list, negative
            // further down. A wheel step of 1 moves it by 0.075, which is five rows of 0.015.
            if (x > left) m_SetPieceListScroll = std::min(0.0f, m_SetPieceListScroll + notches * 0.075f);
            continue;
        }
        if (event.type == sf::Event::MouseButtonPressed) {
            if (event.mouseButton.button != sf::Mouse::Left) continue;
            const float x = static_cast<float>(event.mouseButton.x), y = static_cast<float>(event.mouseButton.y);
            if (x > left) {
                // Undoes the list's layout: rows are 1.5% of the height, start at 2.5% and are
                // shifted by the scroll. With h = 1000, a scroll of -0.075 and y = 107, this is
                // (107 + 75 - 25) / 15 = 10.47, so row 10. A window without height gives -1
                // instead of a division by zero.
                const int row = h > 0.0f ? static_cast<int>((y - h * m_SetPieceListScroll - h * 0.025f) / (h * 0.015f)) : -1;
                const int index = SetPieceIndexAtRow(row);
                // An empty list has nothing to choose.
                if (index < 0) continue;
                m_SetPieceIndex = index;
                std::string name;
                {
                    // The name is copied under the registry's lock, so the message can be written
                    // after it is released.
                    std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
                    name = g_SetPieceTypes[static_cast<size_t>(index)]->Name;
                }
                GetDebugChannel() << "selected " << name << "\n";
                continue;
            }
            // Outside mode 0 a panel 16 columns wide covers the left edge, and clicks on it must
            // not reach the world behind. The column width counts as at least 1.
            const int panelRight = 16 * std::max(1, m_ColumnWidth.load());
            if (m_EditorMode.load() != 0 && event.mouseButton.x <= panelRight) continue;
            if (!GetHoveredUIElements().empty()) continue;
            // Uses the position stored in the event, not the present mouse position, which may
            // have moved on since the press.
            SelectAtScreenPoint(math::Vec2(x, y));
            continue;
        }
        if (event.type != sf::Event::KeyPressed) continue;
        if (event.key.code == sf::Keyboard::C && !ctrl && !alt && !shift) {
            if (!selected) continue;
            // Makes the selected object's type the list's current choice. Types are matched by
            // address, so an object whose type is not in the registry leaves the choice as it was.
            std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
            for (size_t i = 0; i < g_SetPieceTypes.size(); ++i)
                if (g_SetPieceTypes[i].get() == selected->m_Type) {
                    m_SetPieceIndex = static_cast<int>(i);
                    break;
                }
        } else if (event.key.code == sf::Keyboard::F && selected) {
            {
                // F has the object's track placements worked out again, and with shift it first
                // toggles the centring. INT_MIN replaces the versions noted for the placement and
                // its stretched records, so that they no longer pass for current. The lock ends
                // before RebuildTrackPlacements is called.
                std::unique_lock<std::recursive_mutex> lock = LockWorldObjects();
                if (shift) selected->centered = !selected->centered;
                selected->m_PlacementVersion = INT_MIN;
                for (StretchedPlacement& record : selected->m_StretchedPlacements) record.generation = INT_MIN;
            }
            selected->RebuildTrackPlacements(t_CurrentSong);
        }
    }
}

void WorldEditor::Update(int64_t songTime) {
    Editor::Update(songTime);
    Game* game = Game::Get();
    const std::shared_ptr<WorldObject> s = GetSelectedObject();
    if (game && s && (m_Manipulator->Dragging() || m_Manipulator->FreeDragging())) {
        // Before the world lock: the drag takes the view lock.
        Transform pose = m_Manipulator->ComputeDragTransform();
        const int mode = m_Manipulator->Mode();
        if (s->onTrack && game->m_Track && t_CurrentSong) {
            // A track object's position is relative to its track point; the gizmo works in world space.
            Transform at;
            // Just the position is made relative; rotation and scale are kept as the gizmo gave
            // them.
            game->m_Track->TransformAtParam(game->m_Track->SongPositionToParam(s->trackPosition, *t_CurrentSong), at);
            pose.position -= at.position;
        }
        if (m_SnapToGrid && mode == Manipulator_Translation) {
            // Rounds to multiples of 10, halves away from zero: 14 becomes 10 and 15 becomes 20.
            // For a track object the offset from its track point is what gets rounded, since the
            // conversion above comes first.
            for (int a = 0; a < 3; ++a) pose.position[a] = std::round(pose.position[a] / 10.0f) * 10.0f;
        } else if (m_SnapToGrid && mode == Manipulator_Orientation) {
            // This is pi / 16, or 11.25 degrees. An angle of 0.5 is 2.55 steps, so it rounds to 3
            // steps, about 0.589. The rounding works on Euler angles because a quaternion's
            // components have no even angular steps.
            const float step = 0.19634955f;
            math::Vec3 euler = math::QuatToEulerXYZ(pose.rotation);
            for (int a = 0; a < 3; ++a) euler[a] = std::round(euler[a] / step) * step;
            pose.rotation = math::EulerXYZToQuat(euler);
        }
        // Strong references to the rest of the selection, without the main object and without
        // repeats. They are gathered first so that the selection's lock is released before the
        // world lock is taken, and they keep the objects alive through the writes below.
        std::vector<std::shared_ptr<WorldObject>> others;
        {
            ProtectedObjectAccess<PickSelection> selection(m_SelectionMutex, m_Selection);
            for (const auto& entry : *selection)
                if (auto object = entry.lock(); object && object != s &&
                                                std::find(others.begin(), others.end(), object) == others.end())
                    others.push_back(std::move(object));
        }
        std::unique_lock<std::recursive_mutex> lock = LockWorldObjects();
        // The changes are measured from the committed pose, which this method leaves alone. Each
        // update therefore starts again from the same base, and snapping or rounding errors do not
        // add up during a drag.
        const Transform committed = s->m_CommittedTransform;
        s->m_Transform = pose;
        const math::Vec3 dp = pose.position - committed.position;
        // For unit quaternions the conjugate is the inverse, so dq is the turn that leads from the
        // committed rotation to the new one. Applied from the left, it turns the others about the
        // same axes.
        const math::Quat dq = pose.rotation * glm::conjugate(committed.rotation);
        const math::Vec3 ds = pose.scale - committed.scale;
        for (const auto& o : others) {
            const Transform& c = o->m_CommittedTransform;
            o->m_Transform.rotation = dq * c.rotation;
            o->m_Transform.scale = c.scale + ds;
            // The others turn about the main object's committed position and then follow its move.
            // With the main object going from x = 10 to 12 without a turn, one committed at 15
            // lands on 10 + 5 + 2 = 17. The scale above is added, not multiplied: growing from 1
            // to 1.5 adds 0.5 to the others.
            o->m_Transform.position = committed.position + math::Rotate(dq, c.position - committed.position) + dp;
        }
    }
    m_Manipulator->SetMousePosition(PickMouse());
    // Menu rows and other handlers just set these flags, as a rebuild frees rows that may still be
    // running their own action. The flag is cleared before the rebuild, so a request made during
    // it would be kept for the next update.
    if (m_RefreshMaterialMenu) {
        m_RefreshMaterialMenu = false;
        RebuildMaterialMenus();
    }
    if (m_RefreshColorMenu) {
        m_RefreshColorMenu = false;
        RebuildColorMenu();
    }
    if (m_MaterialSlotMenu) m_MaterialSlotMenu->HandleInput();
}

// ---- Picking ----

std::vector<int> WorldEditor::PickObjectsUnderMouse(const math::Vec2& point) {
    // The result holds indices into m_WorldObjects, farthest object first. They mean something
    // just as long as that list keeps its order, so the caller soon swaps them for shared
    // pointers.
    std::vector<int> candidates;
    Game* game = Game::Get();
    if (!game) return candidates;
    const ViewTransform view = PickView(*game);
    const Ray ray = view.ScreenPointToRay(point, game->m_windowWidth.load(), game->m_windowHeight.load());
    // Player one's camera: its eye and where it looks, from the view matrix.
    const math::Mat4 inverse = glm::inverse(view.m_ViewMatrix);
    // The last column of the inverted view matrix is the camera's position. The view direction
    // below is the matrix's third row negated, because the camera looks along its own negative z
    // axis.
    const math::Vec3 eye(inverse[3]);
    math::Vec3 forward = -math::Vec3(view.m_ViewMatrix[0][2], view.m_ViewMatrix[1][2], view.m_ViewMatrix[2][2]);

    std::lock_guard<std::recursive_mutex> lock(game->m_WorldObjectsMutex);
    const auto& objects = game->m_WorldObjects;
    float smallest = std::numeric_limits<float>::infinity();
    std::vector<float> diagonals;
    for (size_t i = 0; i < objects.size(); ++i) {
        const WorldObject& object = *objects[i];
        const Model::Box box = object.GetWorldBox();
        if (!PickLineMeetsBox(ray, box)) continue;
        // The line test also accepts boxes behind the camera; this removes them. A box that is
        // partly ahead has at least one corner in front and stays.
        if (PickFarthestCornerAhead(box, eye, forward) < 0.0f) continue;
        const float diagonal = PickBoxDiagonal(box);
        // Leaves out boxes that are huge for their distance, such as scenery around the camera. A
        // diagonal of 30 with its centre 9 away fails, as 30 is not below 27; at 11 away it
        // passes. Written negated, the test also drops a box whose numbers are not valid.
        if (!(diagonal < 3.0f * glm::length((box.minimum + box.maximum) * 0.5f - eye))) continue;
        candidates.push_back(static_cast<int>(i));
        diagonals.push_back(diagonal);
        smallest = std::min(smallest, diagonal);
    }
    // A second pass, because the smallest diagonal is known just after the whole list has been
    // seen. Diagonals of 2, 9 and 11 keep the first two, as 11 is above 5 x 2. The survivors are
    // moved forward within the same vector.
    size_t kept = 0;
    for (size_t k = 0; k < candidates.size(); ++k)
        if (!(diagonals[k] > 5.0f * smallest)) candidates[kept++] = candidates[k];
    candidates.resize(kept);
    std::sort(candidates.begin(), candidates.end(),
              [&](int a, int b) { return PickFartherFromEye(objects, eye, a, b); });
    return candidates;
}

bool WorldEditor::CompareObjectsByCameraDistance(int i, int j) {
    Game* game = Game::Get();
    if (!game) return false;
    // The view's lock is taken and released inside PickView, before the world-object lock, so the
    // two are not held together.
    const math::Vec3 eye(glm::inverse(PickView(*game).m_ViewMatrix)[3]);
    std::lock_guard<std::recursive_mutex> lock(game->m_WorldObjectsMutex);
    return PickFartherFromEye(game->m_WorldObjects, eye, i, j);
}

void WorldEditor::SelectAtScreenPoint(const math::Vec2& point) {
    Game* game = Game::Get();
    if (!game) return;
    const std::vector<int> picked = PickObjectsUnderMouse(point);
    std::vector<std::shared_ptr<WorldObject>> c;
    {
        std::lock_guard<std::recursive_mutex> lock(game->m_WorldObjectsMutex);
        for (int i : picked) c.push_back(game->m_WorldObjects[static_cast<size_t>(i)]);
    }
    {
        // The groups' lock comes before the selection's.
        std::lock_guard<std::recursive_mutex> groups(m_TimelinesMutex);
        std::lock_guard<std::recursive_mutex> lock(m_SelectionMutex);
        const std::shared_ptr<WorldObject> selected = m_SelectedObject.lock();
        // After the selected object among the candidates, wrapping; else the first.
        auto nextCandidate = [&]() -> std::shared_ptr<WorldObject> {
            if (c.empty()) return nullptr;
            const auto it = std::find(c.begin(), c.end(), selected);
            // Repeated clicks on one spot walk through the candidates: with three of them and the
            // last selected, (2 + 1) % 3 leads back to the first.
            if (selected && it != c.end()) return c[static_cast<size_t>(it - c.begin() + 1) % c.size()];
            return c.front();
        };
        if (PickShiftHeld()) {
            const std::shared_ptr<WorldObject> chosen = nextCandidate();
            if (chosen && IsObjectSelected(chosen.get())) {
                // Shift on an object that is already selected takes it out again, one entry per
                // click.
                for (size_t k = m_Selection.size(); k-- > 0;)
                    if (m_Selection[k].lock() == chosen) {
                        m_Selection.erase(m_Selection.begin() + static_cast<std::ptrdiff_t>(k));
                        break;
                    }
                // The main object must not be one that has left the selection, so the first
                // remaining entry takes its place, or none if the selection is now empty.
                if (selected == chosen) {
                    m_SelectedObject.reset();
                    if (!m_Selection.empty()) m_SelectedObject = m_Selection.front();
                }
            } else {
                m_Selection.push_back(chosen);
                m_SelectedObject = chosen;
            }
        } else {
            // A stop in the round of clicks: either a whole group or a single object, with the
            // other pointer null.
            struct Entry {
                std::shared_ptr<WorldObjectGroup> group;
                std::shared_ptr<WorldObject> object;
            };
            // Each candidate adds its groups that are not listed yet, then itself. Candidate A in
            // groups G1 and G2 and candidate B in G1 give G1, G2, A, B, so further clicks go from
            // groups to their parts.
            std::vector<Entry> entries;
            for (const auto& object : c) {
                for (const auto& group : object->m_Groups)
                    if (group && std::none_of(entries.begin(), entries.end(),
                                              [&](const Entry& e) { return e.group == group; }))
                        entries.push_back({group, nullptr});
                entries.push_back({nullptr, object});
            }
            const std::shared_ptr<WorldObjectGroup> selectedGroup = FindSelectedGroup();
            int current = -1;
            for (size_t k = 0; k < entries.size() && current < 0; ++k)
                if (selectedGroup && entries[k].group == selectedGroup) current = static_cast<int>(k);
            if (current < 0 && selected) {
                // While a whole group is selected its main object is a member too. That object's
                // own entry must not pass for the current stop, or the round would jump ahead of
                // the group.
                const bool inGroup =
                    selectedGroup && std::find(selectedGroup->m_Members.begin(), selectedGroup->m_Members.end(),
                                               selected) != selectedGroup->m_Members.end();
                for (size_t k = 0; k < entries.size() && current < 0; ++k)
                    if (entries[k].object == selected && (!selectedGroup || !inGroup)) current = static_cast<int>(k);
            }
            m_Selection.clear();
            if (current >= 0) {
                const Entry& next = entries[static_cast<size_t>(current + 1) % entries.size()];
                if (next.group) {
                    const auto& members = next.group->m_Members;
                    // The main object is kept when it belongs to the new group; otherwise the
                    // group's first member takes over.
                    m_Selection.assign(members.begin(), members.end());
                    if (!members.empty() && std::find(members.begin(), members.end(), selected) == members.end())
                        m_SelectedObject = members.front();
                } else {
                    m_SelectedObject = next.object;
                    m_Selection.push_back(next.object);
                }
            } else {
                // Nothing in the round is current, so this is a first click here: the candidate
                // brings in the group that CompareGroupsBySize puts first, or just itself if it
                // has none. The sort reorders the object's own group list.
                const std::shared_ptr<WorldObject> chosen = nextCandidate();
                if (chosen && !chosen->m_Groups.empty()) {
                    std::sort(chosen->m_Groups.begin(), chosen->m_Groups.end(), CompareGroupsBySize);
                    const auto& members = chosen->m_Groups.front()->m_Members;
                    m_Selection.assign(members.begin(), members.end());
                    m_SelectedObject.reset();
                    if (!members.empty()) m_SelectedObject = members.front();
                } else {
                    m_SelectedObject = chosen;
                    m_Selection.push_back(chosen);
                }
            }
        }
    }
    // Called after both locks above have been released.
    OnSelectionChanged();
}

// ---- Node jumps ----

bool WorldEditor::JumpToNode(bool forward, const Modifiers& modifiers) {
    if (Editor::JumpToNode(forward, modifiers)) return true;
    Game* game = Game::Get();
    if (!game) return false;
    // The beats are copied out, so the world-object lock is not held while the cursor moves.
    std::vector<float> beats;
    {
        std::lock_guard<std::recursive_mutex> lock(game->m_WorldObjectsMutex);
        for (const auto& object : game->m_WorldObjects)
            if (object->onTrack) beats.push_back(object->trackPosition);
    }
    std::sort(beats.begin(), beats.end());
    // Several objects on one beat make a single stop; a repeated value would hold up a backward
    // jump on the spot.
    beats.erase(std::unique(beats.begin(), beats.end()), beats.end());
    if (beats.empty()) return false;
    const float c = g_EditorCursor.value;
    // A cursor outside the objects' span goes to the nearer end, whichever direction was asked
    // for.
    if (beats.front() > c) {
        g_EditorCursor = Position(beats.front());
        return true;
    }
    if (c > beats.back()) {
        g_EditorCursor = Position(beats.back());
        return true;
    }
    for (size_t k = 0; k + 1 < beats.size(); ++k) {
        // The two ranges differ at their upper end, so that a cursor standing on a beat moves off
        // it. With beats 4, 8 and 12 and the cursor on 8, forward skips the range 4 to 8 and gives
        // 12, while backward accepts it and gives 4.
        if (forward && beats[k] <= c && c < beats[k + 1]) {
            g_EditorCursor = Position(beats[k + 1]);
            return true;
        }
        if (!forward && beats[k] <= c && c <= beats[k + 1]) {
            g_EditorCursor = Position(beats[k]);
            return true;
        }
    }
    return false;
}

// ---- Race hooks ----

void WorldEditor::OnPlayersReset() {
    std::lock_guard<std::recursive_mutex> lock(m_SelectionMutex);
    m_SelectedObject.reset();
    m_Selection.clear();
}

void WorldEditor::OnSongStart() {}

void WorldEditor::OnPlaybackStart() {
    Game* game = Game::Get();
    if (!game) return;
    // The render thread evaluates the rotation keys while it draws.
    std::lock_guard<std::recursive_mutex> lock(game->m_WorldObjectsMutex);
    for (const auto& object : game->m_WorldObjects) object->RebuildOrientationKeys();
}
