// The game rules, driven as the frame loop drives them: scripted input through a real
// mailbox, elapsed milliseconds per call, a seeded generator and the headless platform.
#include "game_test_support.h"

namespace gametest {
namespace {

using platform::headless::quitRequests;

// Window positions inside the three pause items (y counts down from the top).
constexpr int continueX = 150, continueY = 100;
constexpr int mainMenuX = 150, mainMenuY = 130;
constexpr int quitX = 120, quitY = 160;

class RulesTest : public GameFixture {
 protected:
  // The draws a game makes from the fixture's seed: the two deals of newGame, then the
  // bounds given.
  std::vector<int> drawsAfterNewGame(std::initializer_list<int> more) {
    std::vector<int> bounds = {568, 7, 4, 568, 7, 4};
    bounds.insert(bounds.end(), more);
    platform::seedRandom(seed);
    std::vector<int> values;
    for (int n : bounds) values.push_back(randomBelow(n));
    return values;
  }

  static int hueOf(int draw) { return draw <= 432 ? draw + 79 : draw + 456; }

  // Rows 0..3 full but for column 0; a vertical bar in column 0 with its bottom on row y.
  void setUpFourRowWell(int barY) {
    setBoard(game, {".#########", ".#########", ".#########", ".#########"});
    game.current = makePiece(game, 0, 0, -1, barY, 300);
  }

  void pauseWithSelection(int selection) {
    if (!game.paused) run({key(vk::P)}, 0);
    ASSERT_TRUE(game.paused);
    game.pauseSelection = selection;
  }
};

TEST_F(RulesTest, FourRowClearScoresAnimatesAndDealsOnTheCallPast239) {
  platform::seedRandom(seed);
  game.newGame(5, 100);
  setUpFourRowWell(4);
  const Piece waiting = game.next;

  run(idle(3, 240));
  EXPECT_EQ(game.current.y, 1);
  EXPECT_TRUE(soundIds().empty());
  run({}, 240);  // reaches row 0: the landing sound
  EXPECT_EQ(game.current.y, 0);
  EXPECT_EQ(soundIds().size(), 1u);
  run({}, 240);  // cannot fall further: locks
  EXPECT_TRUE(game.clearing);
  ASSERT_EQ(game.fullRowCount, 4);
  EXPECT_EQ(std::vector<int>(game.fullRows, game.fullRows + 4), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(game.dropTimer, 0);
  EXPECT_EQ(game.clearFrame, 0);
  EXPECT_EQ(game.score, 0u);

  for (int t = 10; t <= 230; t += 10) {
    run({}, 10);
    EXPECT_EQ(game.clearFrame, t / 30) << t;
    ASSERT_TRUE(game.clearing) << t;
  }
  run({}, 9);  // 239 ms after the lock: the rows are still there
  EXPECT_EQ(game.clearFrame, 7);
  EXPECT_TRUE(game.clearing);
  EXPECT_EQ(boardRows(game, 3), std::vector<std::string>(4, "##########"));

  run({}, 1);  // 240: the rows go and the next piece enters in this call
  EXPECT_FALSE(game.clearing);
  EXPECT_EQ(boardRows(game), std::vector<std::string>(20, ".........."));
  EXPECT_EQ(game.score, 160u);
  EXPECT_EQ(game.record, 100u);  // the score passes the record without raising it
  EXPECT_TRUE(samePiece(game.current, waiting));
  EXPECT_EQ(game.dropTimer, 0);

  const std::vector<int> d = drawsAfterNewGame({5, 568, 7, 4});
  EXPECT_EQ(soundIds(), (std::vector<int>{2504 + d[6], 2510}));
  EXPECT_EQ(game.next.hue, hueOf(d[7]));
  EXPECT_EQ(game.next.kind, d[8]);
  EXPECT_EQ(game.next.rotation, d[9]);
}

TEST_F(RulesTest, LockWithoutFullRowsScoresTwoAndDealsOneCallLater) {
  setBoard(game, {".########.", ".########.", ".########.", ".########."});
  game.current = makePiece(game, 0, 0, -1, 4, 300);
  const Piece waiting = game.next;

  run(idle(5, 240));
  EXPECT_TRUE(game.clearing);
  EXPECT_EQ(game.fullRowCount, 0);
  EXPECT_EQ(game.score, 0u);
  EXPECT_EQ(boardRows(game, 3), std::vector<std::string>(4, "#########."));
  EXPECT_EQ(game.board[0], 300);
  EXPECT_TRUE(samePiece(game.current, makePiece(game, 0, 0, -1, 0, 300)));

  run({}, 1);
  EXPECT_FALSE(game.clearing);
  EXPECT_EQ(game.score, 2u);
  EXPECT_TRUE(samePiece(game.current, waiting));
  const std::vector<int> d = drawsAfterNewGame({5});
  EXPECT_EQ(soundIds(), (std::vector<int>{2504 + d[6]}));  // no clearing sound
}

TEST_F(RulesTest, GravityFollowsTheLevelAndFastDropIsFiveMsEverywhere) {
  const int intervals[10] = {1000, 700, 490, 340, 240, 170, 120, 80, 60, 40};
  for (int level = 1; level <= 10; ++level) {
    game.newGame(level, 0);
    game.current = makePiece(game, 1, 0, 3, 18, 400);
    run({}, intervals[level - 1] - 1);
    EXPECT_EQ(game.current.y, 18) << "level " << level;
    run({}, 1);
    EXPECT_EQ(game.current.y, 17) << "level " << level;
    run({key(vk::Down)}, 50);
    EXPECT_EQ(game.current.y, 7) << "level " << level;
  }
}

TEST_F(RulesTest, FastDropIgnoresMovesUntilTheNextPiece) {
  game.newGame(1, 0);
  game.current = makePiece(game, 1, 0, 3, 18, 400);

  run({}, 999);
  run({key(vk::Down)}, 4);  // the 999 gathered ms are dropped: no row yet
  EXPECT_TRUE(game.fastDrop);
  EXPECT_EQ(game.current.y, 18);
  run({}, 1);
  EXPECT_EQ(game.current.y, 17);
  run({key(vk::Left), key(vk::Right), key(vk::Up)}, 5);
  EXPECT_EQ(game.current.x, 3);
  EXPECT_EQ(game.current.rotation, 0);
  EXPECT_EQ(game.current.y, 16);

  run({}, 85);  // 17 rows: onto the floor, with the landing sound
  EXPECT_EQ(game.current.y, -1);
  EXPECT_EQ(soundIds().size(), 1u);
  run({key(vk::Left)}, 5);  // locks where it is
  EXPECT_TRUE(game.clearing);
  EXPECT_EQ(boardRows(game, 1), std::vector<std::string>(2, "....##...."));

  const Piece waiting = game.next;
  run({key(vk::Left)}, 5);  // ignored while clearing; the next piece enters
  EXPECT_FALSE(game.fastDrop);
  EXPECT_TRUE(samePiece(game.current, waiting));
  run({key(vk::Left)}, 0);
  EXPECT_EQ(game.current.x, waiting.x - 1);
}

TEST_F(RulesTest, LandingSoundComesOneIntervalBeforeTheLock) {
  game.newGame(1, 0);
  setBoard(game, {"######...."});
  game.current = makePiece(game, 1, 0, 3, 1, 400);  // square over columns 4..5

  run({}, 1000);
  EXPECT_EQ(game.current.y, 0);  // resting on row 0's blocks
  EXPECT_EQ(soundIds().size(), 1u);
  run({}, 999);
  EXPECT_FALSE(game.clearing);

  // Still movable in that interval: slid off the ledge it falls on and lands again.
  run({key(vk::Right), key(vk::Right)}, 1);
  EXPECT_EQ(game.current.x, 5);
  EXPECT_EQ(game.current.y, -1);
  EXPECT_EQ(soundIds().size(), 2u);
  run({}, 999);
  EXPECT_FALSE(game.clearing);
  run({}, 1000);
  EXPECT_TRUE(game.clearing);
  EXPECT_EQ(boardRows(game, 1), (std::vector<std::string>{"......##..", "########.."}));
  const std::vector<int> d = drawsAfterNewGame({568, 7, 4, 568, 7, 4, 5, 5});
  // newGame(1, 0) dealt two more pieces after the fixture's game.
  EXPECT_EQ(soundIds(), (std::vector<int>{2504 + d[12], 2504 + d[13]}));
}

TEST_F(RulesTest, GameEndsOnlyWhenRow19IsOccupiedAfterTheRowsGo) {
  const struct {
    const char* name;
    const char* clearingRow;  // rows 16..18, or only row 18 when supportRows is 18
    int supportRows;          // rows below, with column 0 taken and column 9 free
    int barY;
    bool over;
    uint32_t score;
    std::vector<int> sounds;
  } cases[] = {
      {"three rows clear under the top", ".#########", 16, 16, false, 105, {2510}},
      {"no row clears", ".########.", 16, 16, true, 2, {2509}},
      {"a row clears but the bar reaches row 20", ".#########", 18, 18, true, 25, {2510, 2509}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::headless::reset();
    game.newGame(5, 0);
    std::fill(std::begin(game.board), std::end(game.board), -1);
    for (int row = 0; row < 19; ++row) {
      const char* text = row < c.supportRows ? "#########." : c.clearingRow;
      for (int column = 0; column < 10; ++column) {
        if (text[column] == '#') game.board[row * 10 + column] = 100;
      }
    }
    game.current = makePiece(game, 0, 0, -1, c.barY, 300);
    const Piece bar = game.current;
    const Piece waiting = game.next;

    run({}, 240);  // cannot fall at all: locks at once, no landing sound
    EXPECT_TRUE(game.clearing);
    run({}, 240);
    EXPECT_EQ(game.gameOver, c.over);
    EXPECT_EQ(game.score, c.score);
    EXPECT_EQ(soundIds(), c.sounds);
    EXPECT_TRUE(samePiece(game.current, c.over ? bar : waiting));
    if (c.over) {
      EXPECT_TRUE(samePiece(game.next, waiting));
      EXPECT_TRUE(game.clearing);
    } else {
      EXPECT_EQ(game.board[16 * 10], 300);  // the bar's top block came down three rows
      EXPECT_EQ(game.board[19 * 10], -1);
    }
  }
}

TEST_F(RulesTest, PauseDuringTheClearResumesWhereItStopped) {
  setUpFourRowWell(0);
  run({}, 240);  // cannot fall: locks at the first step
  ASSERT_EQ(game.fullRowCount, 4);
  run({}, 100);
  EXPECT_EQ(game.clearFrame, 3);
  run({key(vk::P)}, 20);  // this frame still plays
  EXPECT_TRUE(game.paused);
  EXPECT_EQ(game.dropTimer, 120);
  EXPECT_EQ(game.clearFrame, 4);

  run(idle(5, 1000));
  EXPECT_EQ(game.dropTimer, 120);
  EXPECT_EQ(game.clearFrame, 4);
  EXPECT_TRUE(game.clearing);
  run({key(vk::Escape)}, 1000);  // closes the menu; the time of this call is not counted
  EXPECT_FALSE(game.paused);
  EXPECT_EQ(game.dropTimer, 120);

  run({}, 119);
  EXPECT_TRUE(game.clearing);
  EXPECT_EQ(game.clearFrame, 7);
  run({}, 1);
  EXPECT_FALSE(game.clearing);
  EXPECT_EQ(game.score, 160u);
  // Every paused call stops the sound, the one that closes the menu too.
  EXPECT_EQ(soundIds(), (std::vector<int>{2510, 0, 0, 0, 0, 0, 0}));
}

TEST_F(RulesTest, LongFrameDropsManyRowsAndStopsAtTheLock) {
  game.newGame(10, 0);
  game.current = makePiece(game, 1, 0, 3, 18, 400);
  run({}, 400);
  EXPECT_EQ(game.current.y, 8);
  EXPECT_EQ(game.dropTimer, 0);

  run({}, 10000);  // nine rows to the floor, the tenth interval locks, the rest is spent
  EXPECT_TRUE(game.clearing);
  EXPECT_EQ(game.current.y, -1);
  EXPECT_EQ(soundIds().size(), 1u);
  EXPECT_EQ(boardRows(game, 2),
            (std::vector<std::string>{"..........", "....##....", "....##...."}));
  const Piece waiting = game.next;
  run({}, 0);
  EXPECT_TRUE(samePiece(game.current, waiting));
  EXPECT_EQ(game.score, 2u);
  EXPECT_EQ(game.dropTimer, 0);
}

TEST_F(RulesTest, KeyOrderWithinABatch) {
  const struct {
    const char* name;
    std::vector<uint8_t> keys;
    int x;
    bool fastDrop;
  } cases[] = {
      {"Down then Left: the Left is ignored", {vk::Down, vk::Left}, 3, true},
      {"Left then Down: both act", {vk::Left, vk::Down}, 2, true},
      {"Left twice, other keys ignored", {vk::Left, vk::Space, vk::Return, vk::Left}, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    game.newGame(5, 0);
    game.current = makePiece(game, 1, 0, 3, 10, 400);
    std::vector<Input> inputs;
    for (uint8_t k : c.keys) inputs.push_back(key(k));
    run(inputs, 0);
    EXPECT_EQ(game.current.x, c.x);
    EXPECT_EQ(game.fastDrop, c.fastDrop);
    EXPECT_EQ(game.current.y, 10);
  }
}

TEST_F(RulesTest, PauseKeyActsFromTheNextCallAfterTheRestOfTheBatch) {
  game.current = makePiece(game, 1, 0, 3, 10, 400);
  run({key(vk::P), key(vk::Left)}, 240);
  EXPECT_TRUE(game.paused);
  EXPECT_EQ(game.current.x, 2);  // moved in the same batch
  EXPECT_EQ(game.current.y, 9);  // gravity ran in the same frame
  EXPECT_TRUE(soundIds().empty());

  run({key(vk::Left)}, 240);
  EXPECT_EQ(game.current.x, 2);
  EXPECT_EQ(game.current.y, 9);
  EXPECT_EQ(soundIds(), (std::vector<int>{0}));
}

TEST_F(RulesTest, EachPauseKeyOpensAndClosesTheMenu) {
  for (uint8_t k : {vk::Pause, vk::Escape, vk::P}) {
    game.newGame(5, 0);
    game.pauseSelection = 2;
    run({key(k)}, 0);
    EXPECT_TRUE(game.paused) << int(k);
    EXPECT_EQ(game.pauseSelection, 0);
    run({key(k)}, 0);
    EXPECT_FALSE(game.paused) << int(k);
  }
}

TEST_F(RulesTest, PauseMenuArrowsWrap) {
  const struct {
    int from;
    uint8_t arrow;
    int to;
  } cases[] = {{0, vk::Up, 2}, {2, vk::Down, 0}, {0, vk::Down, 1}, {1, vk::Up, 0}, {2, vk::Up, 1}};
  pauseWithSelection(0);
  for (const auto& c : cases) {
    game.pauseSelection = c.from;
    EXPECT_EQ(run({key(c.arrow)}, 0), ScreenId::Game);
    EXPECT_EQ(game.pauseSelection, c.to) << c.from << " " << int(c.arrow);
    EXPECT_TRUE(game.paused);
  }
}

TEST_F(RulesTest, EnterActivatesTheHighlightedItem) {
  const Piece before = game.current;
  pauseWithSelection(0);
  EXPECT_EQ(run({key(vk::Return)}, 500), ScreenId::Game);
  EXPECT_FALSE(game.paused);
  EXPECT_TRUE(samePiece(game.current, before));  // the call that closes the menu does not play

  pauseWithSelection(2);
  EXPECT_EQ(run({key(vk::Return)}, 0), ScreenId::Game);
  EXPECT_EQ(quitRequests(), 1);
  EXPECT_TRUE(game.paused);

  // "Main Menu" leaves at once: the Up after it is not looked at.
  pauseWithSelection(0);
  EXPECT_EQ(run({key(vk::Down), key(vk::Return), key(vk::Up)}, 0), ScreenId::Menu);
  EXPECT_EQ(game.pauseSelection, 1);
  EXPECT_TRUE(game.paused);
  EXPECT_EQ(quitRequests(), 1);
}

TEST_F(RulesTest, MouseHighlightsTheItemUnderThePointer) {
  pauseWithSelection(0);
  const struct {
    int x, y, selection;
  } moves[] = {
      {mainMenuX, mainMenuY, 1},
      {300, 10, 1},   // outside every box: unchanged
      {145, 169, 2},  // the last pixel of the Quit box
      {146, 169, 2},  // just right of it
      {190, 100, 2},  // just right of the Continue box
      {100, 88, 0},   // its first pixel
      {189, 109, 0},  // and its last
      {201, 130, 0},  // just right of the Main Menu box
      {200, 118, 1},  // its corners
      {100, 139, 1},
      {100, 87, 1},   // above Continue
      {99, 100, 1},   // left of it
      {100, 140, 1},  // between the boxes
      {100, 147, 1},
      {100, 148, 2},
  };
  for (const auto& m : moves) {
    run({move(m.x, m.y)}, 0);
    EXPECT_EQ(game.pauseSelection, m.selection) << m.x << "," << m.y;
  }
}

TEST_F(RulesTest, ClickActivatesOnlyWhenPressAndReleaseShareTheItem) {
  // A case to a line or two: clang-format would give each field of a case a line.
  // clang-format off
  const struct {
    const char* name;
    std::vector<Step> steps;
    ScreenId lastResult;
    bool paused;
    int quits;
  } cases[] = {
      {"click on Continue", {{{press(continueX, continueY), release(continueX, continueY)}, 0}},
       ScreenId::Game, false, 0},
      {"click on Main Menu", {{{press(mainMenuX, mainMenuY), release(mainMenuX, mainMenuY)}, 0}},
       ScreenId::Menu, true, 0},
      {"press and release on Quit in two frames",
       {{{press(quitX, quitY)}, 0}, {{release(quitX, quitY)}, 0}}, ScreenId::Game, true, 1},
      {"press on Quit, release on Main Menu",
       {{{press(quitX, quitY)}, 0}, {{release(mainMenuX, mainMenuY)}, 0}}, ScreenId::Game, true,
       0},
      {"press outside, release on Continue",
       {{{press(20, 20)}, 0}, {{release(continueX, continueY)}, 0}}, ScreenId::Game, true, 0},
      {"release followed by a new press still held",
       {{{press(continueX, continueY)}, 0},
        {{release(continueX, continueY), press(quitX, quitY)}, 0}},
       ScreenId::Game, true, 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::headless::reset();
    game.newGame(5, 0);
    pauseWithSelection(0);
    const std::vector<ScreenId> results = run(c.steps);
    EXPECT_EQ(results.back(), c.lastResult);
    EXPECT_EQ(game.paused, c.paused);
    EXPECT_EQ(quitRequests(), c.quits);
    if (c.lastResult == ScreenId::Game && c.steps.back().inputs.back().kind == Input::Release) {
      EXPECT_EQ(game.pausePressedItem, -1);
    }
  }
  // The held press of the last case is judged by its own release.
  EXPECT_EQ(game.pausePressedItem, 2);
  run({release(quitX, quitY)}, 0);
  EXPECT_EQ(quitRequests(), 1);
}

TEST_F(RulesTest, ClicksDuringPlayNeverReachThePauseMenu) {
  run({press(continueX, continueY), key(vk::P)}, 0);
  ASSERT_TRUE(game.paused);
  run({release(continueX, continueY)}, 0);
  EXPECT_TRUE(game.paused);
  EXPECT_EQ(game.pausePressedItem, -1);
}

TEST_F(RulesTest, TypedCharactersAreThrownAway) {
  for (uint8_t ch : {'a', 'b', 'c'}) mailbox.onChar(ch);
  run({}, 0);
  const uint8_t* chars = nullptr;
  EXPECT_EQ(mailbox.takeChars(chars), 0u);
}

class GameOverTest : public RulesTest {
 protected:
  // Ends the game the ordinary way: a bar locked into row 19 with no row to clear.
  void SetUp() override {
    RulesTest::SetUp();
    for (int row = 0; row < 16; ++row) {
      for (int column = 0; column < 9; ++column) game.board[row * 10 + column] = 100;
    }
    game.current = makePiece(game, 0, 0, -1, 16, 300);
    run(idle(2, 240));
    ASSERT_TRUE(game.gameOver);
    sounds = soundIds();
  }
  std::vector<int> sounds;
};

TEST_F(GameOverTest, ArrowsAndPressesDoNothing) {
  const Piece current = game.current;
  const std::vector<std::string> rows = boardRows(game);
  EXPECT_EQ(run({key(vk::Left), key(vk::Right), key(vk::Up), key(vk::Down)}, 5000), ScreenId::Game);
  EXPECT_EQ(run({press(continueX, continueY), move(quitX, quitY)}, 16), ScreenId::Game);
  EXPECT_TRUE(samePiece(game.current, current));
  EXPECT_EQ(boardRows(game), rows);
  EXPECT_FALSE(game.fastDrop);
  EXPECT_EQ(soundIds(), sounds);  // the game-over sound is not stopped
}

TEST_F(GameOverTest, AReleaseAnywhereEndsTheScreen) {
  EXPECT_EQ(run({release(5, 5)}, 16), ScreenId::Scores);
}

TEST_F(GameOverTest, AnyOtherKeyEndsTheScreen) {
  for (uint8_t k : {vk::Return, vk::Escape, vk::P, vk::Pause, vk::Space, uint8_t{'A'}}) {
    EXPECT_EQ(run({key(k)}, 16), ScreenId::Scores) << int(k);
    EXPECT_FALSE(game.paused);
  }
  EXPECT_EQ(run({key(vk::Left), key(vk::Return)}, 16), ScreenId::Scores);
}

// A whole game from a seed at level 6, recorded once: for each piece, the Up presses and
// the sideways steps (negative to the left) sent with a Down as it enters, then 29 frames
// of 16..18 ms. A pause is opened and closed during the eleventh piece.
constexpr int recordedMoves[30][2] = {
    {3, -6}, {1, 0},  {1, 4},  {0, 4},  {3, -1}, {0, 1}, {1, -6}, {0, 3},  {0, -2}, {0, 0},
    {0, -6}, {0, 3},  {3, 1},  {0, -3}, {1, 2},  {1, 3}, {0, -1}, {0, 4},  {0, 2},  {1, 5},
    {1, -3}, {0, -1}, {0, -1}, {2, 4},  {1, -3}, {0, 2}, {1, 5},  {0, -2}, {0, 3},  {1, 4},
};

std::vector<Step> recordedScript() {
  std::vector<Step> steps;
  for (int piece = 0; piece < 30; ++piece) {
    const auto [turns, shift] = recordedMoves[piece];
    Step entry{{}, 16};
    for (int i = 0; i < turns; ++i) entry.inputs.push_back(key(vk::Up));
    for (int i = 0; i < std::abs(shift); ++i) {
      entry.inputs.push_back(key(shift < 0 ? vk::Left : vk::Right));
    }
    entry.inputs.push_back(key(vk::Down));
    steps.push_back(entry);
    for (int frame = 0; frame < 29; ++frame) {
      Step step{{}, 16 + frame % 3};
      if (piece == 10 && (frame == 3 || frame == 5)) step.inputs.push_back(key(vk::P));
      steps.push_back(step);
    }
  }
  return steps;
}

TEST(RecordedGame, ASeedAndAScriptReplayOneGame) {
  auto play = [](GameState& game, InputMailbox& mailbox) {
    platform::headless::reset();
    platform::seedRandom(4242);
    game.newGame(6, 1000);
    return replay(game, mailbox, recordedScript());
  };
  GameState game, again;
  InputMailbox mailbox, mailbox2;
  const std::vector<ScreenId> results = play(game, mailbox);
  const std::vector<int> sounds = soundIds();
  play(again, mailbox2);

  // The same seed and script give the same game, to the last field.
  EXPECT_EQ(soundIds(), sounds);
  EXPECT_TRUE(std::equal(std::begin(game.board), std::end(game.board), std::begin(again.board)));
  EXPECT_TRUE(samePiece(game.current, again.current));
  EXPECT_TRUE(samePiece(game.next, again.next));
  EXPECT_EQ(game.score, again.score);
  EXPECT_EQ(game.dropTimer, again.dropTimer);

  // And the game that was recorded: four single rows cleared among thirty pieces.
  EXPECT_EQ(std::count(results.begin(), results.end(), ScreenId::Game),
            static_cast<long>(results.size()));
  EXPECT_EQ(boardRows(game, 11), (std::vector<std::string>{
                                     ".......##.",
                                     ".......##.",
                                     "..#....##.",
                                     ".###..####",
                                     ".###..####",
                                     ".###..####",
                                     ".###.#####",
                                     ".###.#####",
                                     ".#########",
                                     ".#########",
                                     ".#########",
                                     "#########.",
                                 }));
  const std::vector<std::string> rows = boardRows(game, 24);
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 13),
            std::vector<std::string>(13, ".........."));
  EXPECT_EQ(game.score, 152u);
  EXPECT_EQ(game.record, 1000u);
  EXPECT_EQ(sounds, (std::vector<int>{2504, 2508, 2506, 2510, 2505, 2504, 2507, 2508, 2510,
                                      2504, 2508, 2506, 2504, 0,    0,    2504, 2505, 2508,
                                      2508, 2504, 2504, 2510, 2506, 2510, 2506, 2504, 2504,
                                      2504, 2507, 2506, 2505, 2507, 2507, 2505, 2506, 2505}));
  const Piece current = game.current;
  EXPECT_EQ((std::vector<int>{current.kind, current.rotation, current.x, current.y, current.hue}),
            (std::vector<int>{3, 1, 3, 17, 419}));
  const Piece next = game.next;
  EXPECT_EQ((std::vector<int>{next.kind, next.rotation, next.x, next.y, next.hue}),
            (std::vector<int>{2, 3, 3, 18, 244}));
}

}  // namespace
}  // namespace gametest
