-- Turns the README's user part into the Windows zip's plain text: the
-- programs by their .exe names in commands, no pictures (the zip has
-- none), no lines that run the project's scripts, a line break for each <br>, and each table as a list of its rows,
-- every cell after its column's heading (a wide table does not fit a
-- Notepad window).
local programs = {"cursors%-starter", "cursors%-sheet", "cursors"}

-- A program's name where a command starts: at the start of a line or
-- after &&, and followed by no more of a name ("cursors: ..." is a message,
-- cursors.gaf.txt a file).
local function with_exe(text)
  local lines = {}
  for line in (text .. "\n"):gmatch("(.-)\n") do
    for _, program in ipairs(programs) do
      line = line:gsub("^(%s*)(" .. program .. ")%f[^%w%-%._:/]", "%1%2.exe")
      line = line:gsub("(&&%s+)(" .. program .. ")%f[^%w%-%._:/]", "%1%2.exe")
    end
    table.insert(lines, line)
  end
  return table.concat(lines, "\n")
end

function Code(code)
  code.text = with_exe(code.text)
  return code
end

-- The project's own scripts (./scripts/...) build and install from the
-- source tree on Debian: no command of the zip.
function CodeBlock(block)
  local kept = {}
  for line in (block.text .. "\n"):gmatch("(.-)\n") do
    if not line:match("^%s*%./scripts/") then table.insert(kept, line) end
  end
  if #kept == 0 then return {} end
  block.text = with_exe(table.concat(kept, "\n"))
  return block
end

function Image()
  return {}
end

function RawInline(raw)
  if raw.format == "html" and raw.text:match("^<br") then return pandoc.LineBreak() end
end

function Table(tbl)
  local headings = {}
  if #tbl.head.rows > 0 then
    for i, cell in ipairs(tbl.head.rows[1].cells) do headings[i] = pandoc.utils.stringify(cell.contents) end
  end
  local items = {}
  for _, body in ipairs(tbl.bodies) do
    for _, row in ipairs(body.body) do
      local item = {}
      for i, cell in ipairs(row.cells) do
        local inlines = pandoc.utils.blocks_to_inlines(cell.contents)
        if #inlines > 0 then
          local line = {}
          if headings[i] and headings[i] ~= "" then line = {pandoc.Str(headings[i] .. ":"), pandoc.Space()} end
          for _, inline in ipairs(inlines) do table.insert(line, inline) end
          table.insert(item, pandoc.Plain(line))
        end
      end
      table.insert(items, item)
    end
  end
  return pandoc.BulletList(items)
end

-- A heading underlined, as in the text around the guide.
function Header(header)
  local text = pandoc.utils.stringify(header)
  local rule = string.rep(header.level <= 2 and "-" or "~", utf8.len(text))
  return pandoc.Para({pandoc.Str(text), pandoc.LineBreak(), pandoc.Str(rule)})
end
