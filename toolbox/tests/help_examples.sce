// Runs every example of every help page (the <programlisting role="example">
// elements of the XML pages in `pages`) with the toolbox of `tree` loaded,
// and checks what each line's comment says of its result; fails naming the
// page, the example and the line of every example that does not run or
// whose comment is not true. A page without an example fails too.
//
// A comment after code (up to a colon; prose may follow it) is a list of
// claims separated by commas, each checked right after the line:
//   %t              the line's value is true everywhere (and)
//   name = value    the variable holds the value (isequal)
//   value           the line's value is the value (isequal)
// so `[s, e] = f(x)  // s = 1, e = 2^-54: prose` checks s and e. A comment
// that is none of these does not evaluate, and fails. Comment lines on
// their own are not claims.

exec(tree + "/loader.sce", -1);

// The claims of a comment: split at the commas outside brackets and
// parentheses, up to the first colon outside them.
function claims = kovrel_claims_of(comment)
    claims = [];
    depth = 0;
    current = "";
    for c = strsplit(comment)'
        if or(c == ["(", "["]) then
            depth = depth + 1;
        elseif or(c == [")", "]"]) then
            depth = depth - 1;
        elseif depth == 0 & (c == "," | c == ":") then
            claims($ + 1) = stripblanks(current);
            current = "";
            if c == ":" then
                return;
            end
            continue;
        end
        current = current + c;
    end
    claims($ + 1) = stripblanks(current);
endfunction

// The example with a check after each line that has claims; messages(k)
// is what the k-th check says when it fails.
function [script, messages] = kovrel_checked(lines)
    script = [];
    messages = [];
    for i = 1:size(lines, "*")
        line = lines(i);
        script($ + 1) = line;
        at = strindex(line, "//");
        if at == [] then
            continue;
        end
        code = stripblanks(part(line, 1:at(1) - 1));
        if code == "" then
            continue;
        end
        code = strsubst(code, "/;$/", "", "r");
        for claim = kovrel_claims_of(part(line, at(1) + 2:length(line)))'
            k = size(messages, "*") + 1;
            named = regexp(claim, "/^([A-Za-z_%][A-Za-z0-9_]*)\s*=\s*([^=].*)$/", "o");
            if claim == "%t" then
                test = "and(" + code + ")";
                messages(k) = msprintf("line %d: %s is not true", i, code);
            elseif named <> [] then
                [s, e, match, parts] = regexp(claim, "/^([A-Za-z_%][A-Za-z0-9_]*)\s*=\s*([^=].*)$/");
                test = "isequal(" + parts(1) + ", " + parts(2) + ")";
                messages(k) = msprintf("line %d: %s is not %s", i, parts(1), parts(2));
            else
                test = "isequal(" + code + ", " + claim + ")";
                messages(k) = msprintf("line %d: %s is not %s", i, code, claim);
            end
            script($ + 1) = msprintf("if ~(%s) then error(kovrel_messages(%d)); end", test, k);
        end
    end
endfunction

docbook = ["db", "http://docbook.org/ns/docbook"];
files = gsort(findfiles(pages, "*.xml"), "g", "i");
assert_checktrue(size(files, "*") > 0);
failed = [];
for f = files'
    doc = xmlRead(fullfile(pages, f));
    examples = xmlXPath(doc, "//db:programlisting[@role=''example'']", docbook);
    if examples.size == 0 then
        failed($ + 1) = f + ": no example";
    end
    for k = 1:examples.size
        where = msprintf("%s, example %d", f, k);
        lines = examples(k).content;
        if size(lines, "*") == 1 then
            lines = strsplit(lines, ascii(10));
        end
        [kovrel_script, kovrel_messages] = kovrel_checked(lines);
        if execstr(kovrel_script, "errcatch") <> 0 then
            failed($ + 1) = where + ": " + strcat(lasterror(), " ");
        end
    end
    xmlDelete(doc);
end
if failed <> [] then
    error(strcat(failed, ascii(10)));
end
mprintf("%d help pages, every example runs and every claim of its comments holds\n", size(files, "*"));
