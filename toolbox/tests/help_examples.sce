// Runs every example of every help page (the <programlisting role="example">
// elements of the XML pages in `pages`) with the toolbox of `tree` loaded;
// fails naming the page and the error of the first example that does not
// run. A page without an example fails too.

exec(tree + "/loader.sce", -1);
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
        // The example's lines.
        if execstr(examples(k).content, "errcatch") <> 0 then
            failed($ + 1) = msprintf("%s, example %d: %s", f, k, lasterror());
        end
    end
    xmlDelete(doc);
end
if failed <> [] then
    error(strcat(failed, ascii(10)));
end
mprintf("%d help pages, every example runs\n", size(files, "*"));
