<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>Block_squares</name>
    <message>
        <source>Блок %1: </source>
        <translation>Block %1: </translation>
    </message>
    <message>
        <source>каталог</source>
        <translation>directory</translation>
    </message>
    <message>
        <source>свободен</source>
        <translation>free</translation>
    </message>
    <message>
        <source>занят файлами %1</source>
        <translation>held by files %1</translation>
    </message>
    <message>
        <source>занят файлом без начала</source>
        <translation>held by a file without its first extent</translation>
    </message>
    <message>
        <source>, записи %1-%2</source>
        <translation>, records %1-%2</translation>
    </message>
    <message>
        <source>, неверная КС в секторах %1</source>
        <translation>, wrong checksum in sectors %1</translation>
    </message>
</context>
<context>
    <name>Block_view</name>
    <message>
        <source>Блок</source>
        <translation>Block</translation>
    </message>
    <message>
        <source>Предыдущий</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>Следующий</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>К началу файла</source>
        <translation>To File Start</translation>
    </message>
    <message>
        <source>Применить</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Сохранить старые КС</source>
        <translation>Keep Old Checksums</translation>
    </message>
    <message>
        <source>Сектор</source>
        <translation>Sector</translation>
    </message>
    <message>
        <source>Записанная КС</source>
        <translation>Stored checksum</translation>
    </message>
    <message>
        <source>Вычисленная КС</source>
        <translation>Computed checksum</translation>
    </message>
    <message>
        <source>системная область</source>
        <translation>system area</translation>
    </message>
    <message>
        <source>Блок %1: %2</source>
        <translation>Block %1: %2</translation>
    </message>
    <message>
        <source>неверна</source>
        <translation>wrong</translation>
    </message>
    <message>
        <source>правка блока %1</source>
        <translation>block %1 edit</translation>
    </message>
</context>
<context>
    <name>Check_dialog</name>
    <message>
        <source>Проверка образа</source>
        <translation>Check Image</translation>
    </message>
    <message>
        <source>Исправить КС</source>
        <translation>Repair Checksums</translation>
    </message>
    <message>
        <source>Пересчитать таблицу КС по данным секторов</source>
        <translation>Recompute the checksum table from the sectors&apos; data</translation>
    </message>
    <message>
        <source>Исправить каталог…</source>
        <translation>Repair Directory…</translation>
    </message>
    <message>
        <source>Показать исправления каталога и выполнить их</source>
        <translation>Show the repairs of the directory and make them</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>Command_context</name>
    <message>
        <source>Диск не размечен.</source>
        <translation>The disk is not formatted.</translation>
    </message>
    <message>
        <source>Файл %1 изменен другой программой. Заменить?</source>
        <translation>File %1 was changed by another program. Replace it?</translation>
    </message>
    <message>
        <source>Файл %1 уже есть. Заменить?</source>
        <translation>File %1 exists. Replace it?</translation>
    </message>
    <message>
        <source>Замена файла</source>
        <translation>Replace file</translation>
    </message>
</context>
<context>
    <name>Disk_check</name>
    <message>
        <source>блок %1 файла %2 вне блоков данных 2..%3</source>
        <translation>block %1 of %2 is outside the data blocks 2..%3</translation>
    </message>
    <message>
        <source>блок %1 занят файлами %2 и %3</source>
        <translation>block %1 is claimed by %2 and %3</translation>
    </message>
    <message>
        <source>блок %1 дважды в файле %2</source>
        <translation>block %1 is listed twice in %2</translation>
    </message>
    <message>
        <source>в экстенте файла %1 записей %2 (не больше 128)</source>
        <translation>%1 has an extent of %2 records (at most 128)</translation>
    </message>
    <message>
        <source>у файла %1 нет экстентов %2..%3, но есть следующий</source>
        <translation>%1 has no extents %2..%3 but a later one</translation>
    </message>
    <message>
        <source>у файла %1 нет экстента %2, но есть следующий</source>
        <translation>%1 has no extent %2 but a later one</translation>
    </message>
    <message>
        <source>у файла %1 нет экстента 0</source>
        <translation>%1 has extents but no extent 0</translation>
    </message>
    <message>
        <source>у файла %1 экстент %2 дважды</source>
        <translation>%1 has extent %2 twice</translation>
    </message>
    <message>
        <source>байт пользователя 0x%1 не номер пользователя и не метка свободной записи (список его пропускает)</source>
        <translation>user byte 0x%1 is neither a user number nor free (the listing passes over it)</translation>
    </message>
    <message>
        <source>… и ещё %1</source>
        <translation>… and %1 more</translation>
    </message>
    <message>
        <source>КС: на дискете их нет</source>
        <translation>Checksums: none on a floppy</translation>
    </message>
    <message>
        <source>КС: в порядке</source>
        <translation>Checksums: ok</translation>
    </message>
    <message>
        <source>КС: неверных секторов %1 (%2)</source>
        <translation>Checksums: %1 sectors wrong (%2)</translation>
    </message>
    <message>
        <source>каталог</source>
        <translation>directory</translation>
    </message>
    <message>
        <source>запись %1</source>
        <translation>entry %1</translation>
    </message>
    <message>
        <source>записи %1 и %2</source>
        <translation>entries %1 and %2</translation>
    </message>
    <message>
        <source>Каталог: в порядке</source>
        <translation>Directory: ok</translation>
    </message>
    <message>
        <source>Каталог, %1</source>
        <translation>Directory, %1</translation>
    </message>
    <message>
        <source>неверных КС %1</source>
        <translation>%1 wrong checksums</translation>
    </message>
    <message>
        <source>неверных КС %1 (%2)</source>
        <translation>%1 wrong checksums (%2)</translation>
    </message>
    <message>
        <source>ошибок каталога %1</source>
        <translation>%1 directory errors</translation>
    </message>
    <message>
        <source>Образ повреждён: %1. Инструмент → Проверка образа</source>
        <translation>The image is damaged: %1. Tools → Check Image</translation>
    </message>
    <message>
        <source>без изменений: файл не выбран</source>
        <translation>unchanged: no file chosen</translation>
    </message>
    <message>
        <source>без изменений</source>
        <translation>unchanged</translation>
    </message>
    <message>
        <source>запись освобождается</source>
        <translation>the entry is freed</translation>
    </message>
    <message>
        <source>запись переходит к пользователю %1</source>
        <translation>the entry moves to user %1</translation>
    </message>
    <message>
        <source>записей остаётся 128 (теряется: %1)</source>
        <translation>128 records are kept (lost: %1)</translation>
    </message>
    <message>
        <source>записи становятся файлом %1</source>
        <translation>the entries become the file %1</translation>
    </message>
    <message>
        <source>%1 (теряется записей: %2)</source>
        <translation>%1 (records lost: %2)</translation>
    </message>
    <message>
        <source>блок %1 убирается из %2</source>
        <translation>block %1 is taken from %2</translation>
    </message>
</context>
<context>
    <name>Disk_map_window</name>
    <message>
        <source>Карта диска</source>
        <translation>Disk Map</translation>
    </message>
    <message>
        <source>Карта диска: %1</source>
        <translation>Disk Map: %1</translation>
    </message>
    <message>
        <source>Занято %1, свободно %2 блоков, участков свободного места: %3</source>
        <translation>Used %1, free %2 blocks, runs of free space: %3</translation>
    </message>
    <message>
        <source>каталог</source>
        <translation>directory</translation>
    </message>
    <message>
        <source>свободен</source>
        <translation>free</translation>
    </message>
    <message>
        <source>занят дважды</source>
        <translation>claimed twice</translation>
    </message>
    <message>
        <source>неверная КС</source>
        <translation>wrong checksum</translation>
    </message>
    <message>
        <source>выбран</source>
        <translation>selected</translation>
    </message>
</context>
<context>
    <name>File_commands</name>
    <message>
        <source>Файл добавлен в образ КД.</source>
        <translation>File added to the image.</translation>
    </message>
    <message>
        <source>Нет свободного места!</source>
        <translation>No free space!</translation>
    </message>
    <message>
        <source>Нет свободного места в каталоге!</source>
        <translation>No free directory entries!</translation>
    </message>
    <message>
        <source>Ошибка записи файла в образ КД.</source>
        <translation>Error writing the file into the image.</translation>
    </message>
    <message>
        <source>Замена файла</source>
        <translation>Replace file</translation>
    </message>
    <message>
        <source>Файл с таким именем уже есть.</source>
        <translation>A file of this name exists.</translation>
    </message>
    <message>
        <source>Добавлено файлов: %1.</source>
        <translation>Files added: %1.</translation>
    </message>
    <message>
        <source>Отмена чтения файла!</source>
        <translation>Reading the file cancelled!</translation>
    </message>
    <message>
        <source>Имя файла не корректно</source>
        <translation>The file name is not valid</translation>
    </message>
    <message>
        <source>Продолжить?</source>
        <translation>Continue?</translation>
    </message>
    <message>
        <source>Имя файла не корректно.</source>
        <translation>The file name is not valid.</translation>
    </message>
    <message>
        <source>Отмена переименования файла.</source>
        <translation>Rename cancelled.</translation>
    </message>
    <message>
        <source>Чтение файла...</source>
        <translation>Reading the file...</translation>
    </message>
    <message>
        <source>добавление %1</source>
        <translation>adding %1</translation>
    </message>
    <message>
        <source>Файл НЕ Записан! - Отмена записи.</source>
        <translation>File NOT written! - Write cancelled.</translation>
    </message>
    <message>
        <source>Запись файла...</source>
        <translation>Writing the file...</translation>
    </message>
    <message>
        <source>Файл %1 Записан.</source>
        <translation>File %1 written.</translation>
    </message>
    <message>
        <source>Ошибка чтения файла с образа КД.</source>
        <translation>Error reading the file from the image.</translation>
    </message>
    <message>
        <source>Файлы с одинаковым именем: %1.</source>
        <translation>Files of the same name: %1.</translation>
    </message>
    <message>
        <source>Копировать файлы в папку</source>
        <translation>Copy the files into a folder</translation>
    </message>
    <message>
        <source>Файл %1 уже есть. Заменить?</source>
        <translation>File %1 exists. Replace it?</translation>
    </message>
    <message>
        <source>Записано файлов: %1.</source>
        <translation>Files written: %1.</translation>
    </message>
    <message>
        <source>Файл не выбран.</source>
        <translation>No file selected.</translation>
    </message>
    <message>
        <source>переименование %1</source>
        <translation>renaming %1</translation>
    </message>
    <message>
        <source>Переименование файла.</source>
        <translation>File renamed.</translation>
    </message>
    <message>
        <source>Удалить файл?</source>
        <translation>Delete the file?</translation>
    </message>
    <message>
        <source>удаление %1</source>
        <translation>deleting %1</translation>
    </message>
    <message>
        <source>Удален файл: %1</source>
        <translation>File deleted: %1</translation>
    </message>
    <message>
        <source>… и ещё %1</source>
        <translation>… and %1 more</translation>
    </message>
    <message>
        <source>Удалить файлы?</source>
        <translation>Delete the files?</translation>
    </message>
    <message>
        <source>удаление файлов: %1</source>
        <translation>deleting files: %1</translation>
    </message>
    <message>
        <source>Удалено файлов: %1.</source>
        <translation>Files deleted: %1.</translation>
    </message>
    <message>
        <source>Файлов в буфере: %1.</source>
        <translation>Files on the clipboard: %1.</translation>
    </message>
    <message>
        <source>Файл %1 уже есть на образе. Заменить?</source>
        <translation>File %1 is already on the image. Replace it?</translation>
    </message>
    <message>
        <source>Не хватает места: нужно %1 K, свободно %2 K.</source>
        <translation>Not enough space: %1 K needed, %2 K free.</translation>
    </message>
    <message>
        <source>Не хватает записей каталога: нужно %1, свободно %2.</source>
        <translation>Not enough directory entries: %1 needed, %2 free.</translation>
    </message>
    <message>
        <source>вставка %1 файлов</source>
        <translation>pasting %1 files</translation>
    </message>
    <message>
        <source>Вставлено файлов: %1.</source>
        <translation>Files pasted: %1.</translation>
    </message>
    <message>
        <source>Папки не добавляются.</source>
        <translation>Folders are not added.</translation>
    </message>
</context>
<context>
    <name>Image_commands</name>
    <message>
        <source>Продолжить?</source>
        <translation>Continue?</translation>
    </message>
    <message>
        <source>Образ был изменен.</source>
        <translation>The image was changed.</translation>
    </message>
    <message>
        <source>Образ Квазидиска очищен.</source>
        <translation>The quasi-disk image is cleared.</translation>
    </message>
    <message>
        <source>Файл НЕ Открыт! - отмена.</source>
        <translation>File NOT opened! - cancelled.</translation>
    </message>
    <message>
        <source>Чтение файла...</source>
        <translation>Reading the file...</translation>
    </message>
    <message>
        <source>Размер файла НЕ 256К!</source>
        <translation>The file size is NOT 256K!</translation>
    </message>
    <message>
        <source>Файл %1 Считан в Образ КД!</source>
        <translation>File %1 loaded into the quasi-disk image.</translation>
    </message>
    <message>
        <source>Файл НЕ Записан! - Отмена записи.</source>
        <translation>File NOT written! - Write cancelled.</translation>
    </message>
    <message>
        <source>Запись файла...</source>
        <translation>Writing the file...</translation>
    </message>
    <message>
        <source>Файл %1 Записан.</source>
        <translation>File %1 written.</translation>
    </message>
    <message>
        <source>Диск %1 не размечен. Разметить?</source>
        <translation>Disk %1 is not formatted. Format it?</translation>
    </message>
    <message>
        <source>Диск не размечен</source>
        <translation>Disk not formatted</translation>
    </message>
    <message>
        <source>разметка диска %1</source>
        <translation>formatting of disk %1</translation>
    </message>
    <message>
        <source>Образы КД (*.edd)</source>
        <translation>Quasi-disk images (*.edd)</translation>
    </message>
    <message>
        <source>Все файлы (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>Файл %1 считан: дискета.</source>
        <translation>File %1 loaded: a floppy.</translation>
    </message>
    <message>
        <source>Создана пустая дискета.</source>
        <translation>A blank floppy is made.</translation>
    </message>
    <message>
        <source>Файл %1 не дискета.</source>
        <translation>%1 is not a floppy.</translation>
    </message>
    <message>
        <source>системная область из %1</source>
        <translation>system area from %1</translation>
    </message>
    <message>
        <source>Системная область скопирована из %1.</source>
        <translation>System area copied from %1.</translation>
    </message>
    <message>
        <source>Дискета не размечена. Сделать её пустой?</source>
        <translation>The floppy is not formatted. Make it blank?</translation>
    </message>
    <message>
        <source>Дискета не размечена</source>
        <translation>Floppy not formatted</translation>
    </message>
    <message>
        <source>разметка дискеты</source>
        <translation>formatting the floppy</translation>
    </message>
    <message>
        <source>Дискеты (*.fdd *.mst)</source>
        <translation>Floppies (*.fdd *.mst)</translation>
    </message>
    <message>
        <source>Все образы (*.edd *.fdd *.mst *.bin)</source>
        <translation>All images (*.edd *.fdd *.mst *.bin)</translation>
    </message>
    <message>
        <source>Сделать образ: kdtool salvage %1 %2</source>
        <translation>Make an image: kdtool salvage %1 %2</translation>
    </message>
</context>
<context>
    <name>Main_controls</name>
    <message>
        <source>Добавить</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Добавить файл в образ КД</source>
        <translation>Add a file to the image</translation>
    </message>
    <message>
        <source>Переименовать</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>Переименовать файл</source>
        <translation>Rename the file</translation>
    </message>
    <message>
        <source>Копировать</source>
        <translation>Copy out</translation>
    </message>
    <message>
        <source>Копировать файл с образа КД на диск</source>
        <translation>Copy a file out of the image</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Удалить файл из образа КД</source>
        <translation>Delete a file from the image</translation>
    </message>
    <message>
        <source>Проверить КС</source>
        <translation>Verify Checksums</translation>
    </message>
    <message>
        <source>Проверить контрольные суммы образа КД</source>
        <translation>Check the image&apos;s checksums</translation>
    </message>
    <message>
        <source>На поле директория образа КД нажать правую кнопку мыши.</source>
        <translation>Right-click the image&apos;s directory for a menu.</translation>
    </message>
    <message>
        <source>нет файлов</source>
        <translation>no files</translation>
    </message>
    <message>
        <source>Вектор-06Ц - Сорвикс</source>
        <translation>Vector-06C - Sorvix</translation>
    </message>
    <message>
        <source>, диск %1</source>
        <translation>, disk %1</translation>
    </message>
    <message>
        <source>Файл не выбран.</source>
        <translation>No file selected.</translation>
    </message>
</context>
<context>
    <name>Recover_dialog</name>
    <message>
        <source>цел</source>
        <translation>whole</translation>
    </message>
    <message>
        <source>частично перезаписан</source>
        <translation>partly overwritten</translation>
    </message>
    <message>
        <source>неполон</source>
        <translation>incomplete</translation>
    </message>
    <message>
        <source>Восстановление удалённых файлов</source>
        <translation>Recover Deleted Files</translation>
    </message>
    <message>
        <source>Файл</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Состояние</source>
        <translation>State</translation>
    </message>
    <message>
        <source>Пользователь:</source>
        <translation>User:</translation>
    </message>
    <message>
        <source>Восстановить</source>
        <translation>Recover</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>Repair_commands</name>
    <message>
        <source>Не восстановлено: имя %1 уже занято.</source>
        <translation>Not recovered: the name %1 is taken.</translation>
    </message>
    <message>
        <source>Не восстановлено: %1 частично перезаписан.</source>
        <translation>Not recovered: %1 is partly overwritten.</translation>
    </message>
    <message>
        <source>Не восстановлено: %1 неполон.</source>
        <translation>Not recovered: %1 is incomplete.</translation>
    </message>
    <message>
        <source>На дискете нет контрольных сумм.</source>
        <translation>A floppy has no checksums.</translation>
    </message>
    <message>
        <source>исправление КС</source>
        <translation>checksum repair</translation>
    </message>
    <message>
        <source>Ошибок КС нет.</source>
        <translation>No checksum errors.</translation>
    </message>
    <message>
        <source>Исправлено ошибок КС: %1</source>
        <translation>Checksum errors repaired: %1</translation>
    </message>
    <message>
        <source>Исправлено ошибок КС: %1 (%2)</source>
        <translation>Checksum errors repaired: %1 (%2)</translation>
    </message>
    <message>
        <source>Отмена исправления каталога.</source>
        <translation>Directory repair cancelled.</translation>
    </message>
    <message>
        <source>исправление каталога</source>
        <translation>directory repair</translation>
    </message>
    <message>
        <source>Исправлено ошибок каталога: %1.</source>
        <translation>Directory errors repaired: %1.</translation>
    </message>
    <message>
        <source>Исправлено ошибок каталога: %1, не исправлено: %2.</source>
        <translation>Directory errors repaired: %1, left as they are: %2.</translation>
    </message>
    <message>
        <source>Удалённых файлов нет.</source>
        <translation>No deleted files.</translation>
    </message>
    <message>
        <source>Отмена восстановления.</source>
        <translation>Recovery cancelled.</translation>
    </message>
    <message>
        <source>восстановление %1 файлов</source>
        <translation>recovery of %1 files</translation>
    </message>
    <message>
        <source>Восстановлено файлов: %1.</source>
        <translation>Files recovered: %1.</translation>
    </message>
</context>
<context>
    <name>Repair_dialog</name>
    <message>
        <source>Исправление каталога</source>
        <translation>Directory Repair</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Problem</translation>
    </message>
    <message>
        <source>Исправление</source>
        <translation>Repair</translation>
    </message>
    <message>
        <source>Блок остаётся у</source>
        <translation>Block kept by</translation>
    </message>
    <message>
        <source>не выбран</source>
        <translation>not chosen</translation>
    </message>
    <message>
        <source>Исправить</source>
        <translation>Repair</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>Space_tool_bar</name>
    <message>
        <source>Диск</source>
        <translation>Disk</translation>
    </message>
    <message>
        <source>Занято</source>
        <translation>Used</translation>
    </message>
    <message>
        <source>К</source>
        <translation>K</translation>
    </message>
    <message>
        <source>Свободно</source>
        <translation>Free</translation>
    </message>
</context>
<context>
    <name>TAboutBox</name>
    <message>
        <source>Редактор образов квазидиска Вектор-06Ц</source>
        <translation>Vector-06C quasi-disk image editor</translation>
    </message>
    <message>
        <source>Версия %1, 2026</source>
        <translation>Version %1, 2026</translation>
    </message>
    <message>
        <source>Замечания и предложения по программе присылайте в трекер задач проекта kvasar.</source>
        <translation>Send remarks and suggestions to the kvasar project&apos;s issue tracker.</translation>
    </message>
    <message>
        <source>About</source>
        <translation>About</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Переименование файла</source>
        <translation>Rename file</translation>
    </message>
    <message>
        <source>Первоначальное имя файла</source>
        <translation>Original file name</translation>
    </message>
    <message>
        <source>Ввод нового имени файла</source>
        <translation>New file name</translation>
    </message>
    <message>
        <source>Изменить</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>Переименовать файл</source>
        <translation>Rename the file</translation>
    </message>
    <message>
        <source>Результат ввода </source>
        <translation>Result </translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Не переименовывать файл</source>
        <translation>Do not rename the file</translation>
    </message>
    <message>
        <source>USER</source>
        <translation>User area (0-15)</translation>
    </message>
</context>
<context>
    <name>TSDIAppForm</name>
    <message>
        <source>&amp;New</source>
        <translation>&amp;New</translation>
    </message>
    <message>
        <source>New|Очистить образ КД</source>
        <translation>New|Clear the image</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>Open|Загрузить файл EDD в образ КД</source>
        <translation>Open|Load an EDD file into the image</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>Save|Записать образ КД в EDD файл</source>
        <translation>Save|Write the image to an EDD file</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>Exit|Выход из программы</source>
        <translation>Exit|Quit the program</translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation>&amp;About...</translation>
    </message>
    <message>
        <source>About|Displays about</source>
        <translation>About|Displays about</translation>
    </message>
    <message>
        <source>Добавить</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Переименовать</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>Копировать</source>
        <translation>Copy out</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Просмотр</source>
        <translation>View</translation>
    </message>
    <message>
        <source>Проверить КС</source>
        <translation>Verify Checksums</translation>
    </message>
    <message>
        <source>Добавить файл в образ КД</source>
        <translation>Add a file to the image</translation>
    </message>
    <message>
        <source>Переименовать файл</source>
        <translation>Rename the file</translation>
    </message>
    <message>
        <source>Копировать файл с образа КД на диск</source>
        <translation>Copy a file out of the image</translation>
    </message>
    <message>
        <source>Удалить файл из образа КД</source>
        <translation>Delete a file from the image</translation>
    </message>
    <message>
        <source>Очистить образ КД</source>
        <translation>Clear the image</translation>
    </message>
    <message>
        <source>Загрузить EDD файл в образ КД</source>
        <translation>Load an EDD file into the image</translation>
    </message>
    <message>
        <source>Сохранить образ КД в EDD файл</source>
        <translation>Save the image to an EDD file</translation>
    </message>
    <message>
        <source>Проверить Контр.Суммы образа КД</source>
        <translation>Check the image&apos;s checksums</translation>
    </message>
    <message>
        <source>Отменить</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>Отменено: %1</source>
        <translation>Undone: %1</translation>
    </message>
    <message>
        <source>Отменить|Отменить последнее изменение образа</source>
        <translation>Undo|Undo the last change of the image</translation>
    </message>
    <message>
        <source>Повторить</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>Повторено: %1</source>
        <translation>Redone: %1</translation>
    </message>
    <message>
        <source>Повторить|Повторить отменённое изменение</source>
        <translation>Redo|Redo the change undone</translation>
    </message>
    <message>
        <source>Образ</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>EDD related commands</source>
        <translation>EDD related commands</translation>
    </message>
    <message>
        <source>Правка</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Файл</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Инструмент</source>
        <translation>Tools</translation>
    </message>
    <message>
        <source>About</source>
        <translation>About</translation>
    </message>
    <message>
        <source>About topics</source>
        <translation>About topics</translation>
    </message>
    <message>
        <source>Продолжить?</source>
        <translation>Continue?</translation>
    </message>
    <message>
        <source>Образ был изменен.</source>
        <translation>The image was changed.</translation>
    </message>
    <message>
        <source>Образ КД изменен.</source>
        <translation>The image was changed.</translation>
    </message>
    <message>
        <source>Выйти из программы?</source>
        <translation>Quit the program?</translation>
    </message>
    <message>
        <source>Новое окно</source>
        <translation>New Window</translation>
    </message>
    <message>
        <source>Копировать файлы</source>
        <translation>Copy Files</translation>
    </message>
    <message>
        <source>Вставить файлы</source>
        <translation>Paste Files</translation>
    </message>
    <message>
        <source>Системная область из дискеты…</source>
        <translation>System Area from Floppy…</translation>
    </message>
    <message>
        <source>80 дорожек (800 К)</source>
        <translation>80 Tracks (800 K)</translation>
    </message>
    <message>
        <source>82 дорожки (820 К)</source>
        <translation>82 Tracks (820 K)</translation>
    </message>
    <message>
        <source>Новая дискета</source>
        <translation>New Floppy</translation>
    </message>
    <message>
        <source>Карта диска</source>
        <translation>Disk Map</translation>
    </message>
    <message>
        <source>Новый образ изменен. Выйти без сохранения?</source>
        <translation>The new image is changed. Exit without saving?</translation>
    </message>
    <message>
        <source>Образ %1 изменен. Выйти без сохранения?</source>
        <translation>Image %1 is changed. Exit without saving?</translation>
    </message>
    <message>
        <source>Выход</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Имена в КОИ-7</source>
        <translation>KOI-7 Names</translation>
    </message>
    <message>
        <source>Восстановить удалённые…</source>
        <translation>Recover Deleted Files…</translation>
    </message>
    <message>
        <source>Проверка образа…</source>
        <translation>Check Image…</translation>
    </message>
    <message>
        <source>Блоки…</source>
        <translation>Blocks…</translation>
    </message>
</context>
<context>
    <name>User_query</name>
    <message>
        <source>Да</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Да для всех</source>
        <translation>Yes to all</translation>
    </message>
    <message>
        <source>Нет</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Нет для всех</source>
        <translation>No to all</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>All Files (*)</translation>
    </message>
</context>
<context>
    <name>Viewer</name>
    <message>
        <source>Просмотр: %1</source>
        <translation>View: %1</translation>
    </message>
    <message>
        <source>Текст</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Байты</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>Кодировка</source>
        <translation>Code page</translation>
    </message>
    <message>
        <source>КОИ-7</source>
        <translation>KOI-7</translation>
    </message>
    <message>
        <source>Записей: %1 (%2 байт), блоки: %3</source>
        <translation>Records: %1 (%2 bytes), blocks: %3</translation>
    </message>
    <message>
        <source>8080</source>
        <translation>8080</translation>
    </message>
    <message>
        <source>Адрес загрузки (hex)</source>
        <translation>Origin (hex)</translation>
    </message>
    <message>
        <source>Сохранить как показано…</source>
        <translation>Save As Shown…</translation>
    </message>
    <message>
        <source>Файл %1 уже есть. Заменить?</source>
        <translation>File %1 exists. Replace it?</translation>
    </message>
    <message>
        <source>Замена файла</source>
        <translation>Replace file</translation>
    </message>
</context>
</TS>
